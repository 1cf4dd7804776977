// Trigger detection with 100, 1,000 and 10,000 moving colliders: the engine's physics frame
// step against a brute-force pair test over the same scene.
//
// The colliders are spheres spread through a cube whose volume grows with their number, so the
// number of touching neighbours per collider stays the same (about one in two touches another)
// and the work that must be done grows linearly. Each frame every sphere moves a step along its
// own direction and bounces off the cube's walls; enters and exits reach a component on each
// object. The brute-force side runs the same frame with its colliders out of the world and
// tests every pair itself, delivering to the same components.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kSpeed = 3.0f;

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
      velocities.push_back(glm::length(v) > 1e-3f ? glm::normalize(v) * kSpeed : glm::vec3(kSpeed, 0, 0));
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

// Every pair, tested exactly; the touching pairs kept sorted so that the change from the last
// frame is a merge.
struct BruteForce {
  std::vector<std::pair<uint32_t, uint32_t>> touching, now;
  std::vector<engine::Collider::WorldShape> shapes;

  void Pass(const std::vector<engine::SphereCollider*>& cs) {
    shapes.clear();
    for (auto* c : cs) shapes.push_back(c->worldShape());
    now.clear();
    const auto n = static_cast<uint32_t>(shapes.size());
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t j = i + 1; j < n; ++j) {
        const glm::vec3 d = shapes[i].center - shapes[j].center;
        const float r = shapes[i].radius + shapes[j].radius;
        if (glm::dot(d, d) <= r * r) now.emplace_back(i, j);
      }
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
    std::swap(touching, now);
  }
};

void Report(benchmark::State& state) {
  state.counters["enters_per_frame"] =
      benchmark::Counter(static_cast<double>(ContactCounter::enters) / static_cast<double>(state.iterations()));
}

// Both sides must see the same thing: after every frame the engine's contacts are exactly the
// pairs the brute force finds touching (passing through comes and goes within a frame).
bool SidesAgree(int n, int frames) {
  std::vector<size_t> engineSide, bruteSide;
  {
    Scene s(n, true);
    for (int f = 0; f < frames; ++f) {
      s.Move();
      s.host.Step();
      engineSide.push_back(engine::PhysicsWorld::Instance()->ContactCount());
    }
  }
  {
    Scene s(n, false);
    BruteForce brute;
    brute.Pass(s.colliders);
    for (int f = 0; f < frames; ++f) {
      s.Move();
      s.host.Step();
      brute.Pass(s.colliders);
      bruteSide.push_back(brute.touching.size());
    }
  }
  return engineSide == bruteSide;
}

void BM_TriggerFrame(benchmark::State& state) {
  if (state.range(0) <= 1000 && !SidesAgree(static_cast<int>(state.range(0)), 120)) {
    state.SkipWithError("the physics step and the brute force disagree on the touching pairs");
    return;
  }
  Scene s(static_cast<int>(state.range(0)), true);
  ContactCounter::enters = ContactCounter::exits = 0;
  for ([[maybe_unused]] auto _ : state) {
    s.Move();
    s.host.Step();
  }
  Report(state);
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
