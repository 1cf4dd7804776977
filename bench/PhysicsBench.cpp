// Trigger detection with 100, 1,000 and 10,000 moving colliders: the engine's physics frame
// step against a brute force doing the same work over the same scene.
//
// The colliders are spheres spread through a cube whose volume grows with their number, so the
// number of touching neighbours per collider stays the same (about one in two touches another)
// and the work that must be done grows linearly. Each frame every sphere moves a step along its
// own direction and bounces off the cube's walls; one in ten flies along the road axis (z) at
// a button's speed, 0.75 m a frame, more than its own radius, so it must be swept for partners
// it passes through. Enters and exits reach a component on each object.
//
// The brute force keeps the same colliders in a world of its own (the engine's is left to
// them switched off): each frame it reads every collider's world volume from its transform,
// tests every pair exactly, sweeps every collider that moved farther than its radius against
// every other one, and delivers enters and exits (a pass-through as an enter and an exit) to
// the same components. Both sides must agree, frame by frame, on the contacts and the calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kSpeed = 3.0f;
constexpr float kButtonSpeed = 45.0f;  // 0.75 m a frame

class ContactCounter : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ContactCounter, engine::MonoBehaviour)
  static inline long enters = 0, exits = 0;
  void OnTriggerEnter(engine::Collider&) override { ++enters; }
  void OnTriggerExit(engine::Collider&) override { ++exits; }
};
ENGINE_REGISTER_TYPE(ContactCounter)

struct Scene {
  explicit Scene(int n, bool inWorld) {
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    side = 2.0f * std::cbrt(static_cast<float>(n));
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> pos(0.0f, side), dir(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i) {
      auto* go = engine::GameObject::Create("Ball");
      go->transform()->SetPosition(glm::vec3(pos(rng), pos(rng), pos(rng)));
      auto* c = go->AddComponent<engine::SphereCollider>();
      c->isTrigger = true;
      c->radius = 0.5f;
      c->SetEnabled(inWorld);
      go->AddComponent<ContactCounter>();
      glm::vec3 v(dir(rng), dir(rng), dir(rng));
      if (i % 10 == 9) velocities.push_back(glm::vec3(0, 0, v.z < 0 ? -kButtonSpeed : kButtonSpeed));
      else velocities.push_back(glm::length(v) > 1e-3f ? glm::normalize(v) * kSpeed : glm::vec3(kSpeed, 0, 0));
      balls.push_back(go->transform());
      colliders.push_back(c);
    }
    host.Step();
  }
  ~Scene() { engine::SceneManager::ResetAll(); }

  void Move() {
    for (size_t i = 0; i < balls.size(); ++i) {
      glm::vec3 p = balls[i]->position() + velocities[i] * kDt;
      for (int a = 0; a < 3; ++a)
        if (p[a] < 0.0f || p[a] > side) {
          velocities[i][a] = -velocities[i][a];
          p[a] = std::clamp(p[a], 0.0f, side);
        }
      balls[i]->SetPosition(p);
    }
  }

  engine::HeadlessHost host{kDt};
  float side;
  std::vector<engine::Transform*> balls;
  std::vector<engine::SphereCollider*> colliders;
  std::vector<glm::vec3> velocities;
};

void Deliver(engine::Collider* self, engine::Collider* other, bool enter) {
  for (const auto& c : self->gameObject()->components()) {
    if (enter) c->OnTriggerEnter(*other);
    else c->OnTriggerExit(*other);
  }
}

// Every pair tested exactly and every fast collider swept against every other one; the
// touching pairs kept sorted so that the change from the last frame is a merge.
struct BruteForce {
  using Pair = std::pair<uint32_t, uint32_t>;
  std::vector<Pair> touching, now, crossed;
  std::vector<engine::Collider::WorldShape> shapes;
  std::vector<glm::vec3> from;  // centres at the last pass

  static bool Has(const std::vector<Pair>& sorted, Pair p) { return std::binary_search(sorted.begin(), sorted.end(), p); }

  void Pass(const std::vector<engine::SphereCollider*>& cs) {
    shapes.clear();
    for (auto* c : cs) shapes.push_back(c->worldShape());
    if (from.empty())
      for (const auto& s : shapes) from.push_back(s.center);
    now.clear();
    crossed.clear();
    const auto n = static_cast<uint32_t>(shapes.size());
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t j = i + 1; j < n; ++j) {
        const glm::vec3 d = shapes[i].center - shapes[j].center;
        const float r = shapes[i].radius + shapes[j].radius;
        if (glm::dot(d, d) <= r * r) now.emplace_back(i, j);
      }
    // Paths of the colliders that moved farther than their own radius, against every other
    // collider where it stands now.
    for (uint32_t i = 0; i < n; ++i) {
      const glm::vec3 a = from[i], b = shapes[i].center;
      const glm::vec3 ab = b - a;
      const float len2 = glm::dot(ab, ab);
      if (len2 <= shapes[i].radius * shapes[i].radius ||
          len2 > engine::Physics::maxSweepDistance * engine::Physics::maxSweepDistance)
        continue;
      for (uint32_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const Pair p = i < j ? Pair{i, j} : Pair{j, i};
        if (Has(now, p) || Has(touching, p)) continue;
        const float t = std::clamp(glm::dot(shapes[j].center - a, ab) / len2, 0.0f, 1.0f);
        const glm::vec3 d = shapes[j].center - (a + ab * t);
        const float r = shapes[i].radius + shapes[j].radius;
        if (glm::dot(d, d) <= r * r) crossed.push_back(p);
      }
    }
    std::sort(crossed.begin(), crossed.end());
    crossed.erase(std::unique(crossed.begin(), crossed.end()), crossed.end());
    for (uint32_t i = 0; i < n; ++i) from[i] = shapes[i].center;

    size_t a = 0, b = 0;
    while (a < touching.size() || b < now.size()) {
      if (b == now.size() || (a < touching.size() && touching[a] < now[b])) {
        Deliver(cs[touching[a].first], cs[touching[a].second], false);
        Deliver(cs[touching[a].second], cs[touching[a].first], false);
        ++a;
      } else if (a == touching.size() || now[b] < touching[a]) {
        Deliver(cs[now[b].first], cs[now[b].second], true);
        Deliver(cs[now[b].second], cs[now[b].first], true);
        ++b;
      } else {
        ++a, ++b;
      }
    }
    for (const Pair& p : crossed)
      for (bool enter : {true, false}) {
        Deliver(cs[p.first], cs[p.second], enter);
        Deliver(cs[p.second], cs[p.first], enter);
      }
    std::swap(touching, now);
  }
};

void Report(benchmark::State& state) {
  const auto frames = static_cast<double>(state.iterations());
  state.counters["enters_per_frame"] = benchmark::Counter(static_cast<double>(ContactCounter::enters) / frames);
  state.counters["exits_per_frame"] = benchmark::Counter(static_cast<double>(ContactCounter::exits) / frames);
}

// Both sides must see the same thing: after every frame the engine holds as many contacts as
// the brute force finds touching, and both have made as many enter and exit calls (passes
// through included).
bool SidesAgree(int n, int frames) {
  using Seen = std::tuple<size_t, long, long>;
  std::vector<Seen> engineSide, bruteSide;
  {
    Scene s(n, true);
    ContactCounter::enters = ContactCounter::exits = 0;
    for (int f = 0; f < frames; ++f) {
      s.Move();
      s.host.Step();
      engineSide.emplace_back(engine::PhysicsWorld::Instance()->ContactCount(), ContactCounter::enters, ContactCounter::exits);
    }
  }
  {
    Scene s(n, false);
    BruteForce brute;
    brute.Pass(s.colliders);
    ContactCounter::enters = ContactCounter::exits = 0;
    for (int f = 0; f < frames; ++f) {
      s.Move();
      s.host.Step();
      brute.Pass(s.colliders);
      bruteSide.emplace_back(brute.touching.size(), ContactCounter::enters, ContactCounter::exits);
    }
  }
  for (size_t f = 0; f < engineSide.size(); ++f)
    if (engineSide[f] != bruteSide[f]) {
      std::fprintf(stderr, "frame %zu: engine %zu contacts, %ld enters, %ld exits; brute force %zu, %ld, %ld\n", f,
                   std::get<0>(engineSide[f]), std::get<1>(engineSide[f]), std::get<2>(engineSide[f]), std::get<0>(bruteSide[f]),
                   std::get<1>(bruteSide[f]), std::get<2>(bruteSide[f]));
      return false;
    }
  return true;
}

void BM_TriggerFrame(benchmark::State& state) {
  if (state.range(0) <= 1000 && !SidesAgree(static_cast<int>(state.range(0)), 120)) {
    state.SkipWithError("the physics step and the brute force disagree on the contacts");
    return;
  }
  Scene s(static_cast<int>(state.range(0)), true);
  ContactCounter::enters = ContactCounter::exits = 0;
  for ([[maybe_unused]] auto _ : state) {
    s.Move();
    s.host.Step();
  }
  Report(state);
  const auto& pass = engine::PhysicsWorld::Instance()->LastPass();
  state.counters["pair_tests"] = benchmark::Counter(static_cast<double>(pass.tested));
  state.counters["swept"] = benchmark::Counter(static_cast<double>(pass.swept));
}

void BM_TriggerBruteForce(benchmark::State& state) {
  Scene s(static_cast<int>(state.range(0)), false);
  BruteForce brute;
  brute.Pass(s.colliders);
  ContactCounter::enters = ContactCounter::exits = 0;
  for ([[maybe_unused]] auto _ : state) {
    s.Move();
    s.host.Step();
    brute.Pass(s.colliders);
  }
  Report(state);
}

}  // namespace

BENCHMARK(BM_TriggerFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriggerBruteForce)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
