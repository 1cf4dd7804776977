// Spawning a button-like template and giving it back: the pool against a fresh copy
// (Instantiate) that is destroyed again, without and with the object put to use between. The
// template has what a flying button has: a trigger, a model, a world-space value text,
// three behaviours with tuning fields and references into its own hierarchy.
#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include "ManagerPool.h"
#include "bench/AllocCounter.h"
#include "engine/Assets.h"
#include "engine/GameObject.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneManager.h"
#include "engine/Signal.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"

namespace {

using engine::GameObject;
using Stellkit::ManagerPool;

// Shaped like the button's behaviours: fields copied on every Instantiate, a tick listener
// while enabled.
engine::Signal<>& Tick() {
  static engine::Signal<> s;
  return s;
}

class BenchBullet : public engine::MonoBehaviour {
  ENGINE_COMPONENT(BenchBullet, engine::MonoBehaviour, bulletSpeed, targetDistance, isFlying, model, valueText)
  float bulletSpeed = 20.0f;
  float targetDistance = 30.0f;
  bool isFlying = false;
  engine::Ref<engine::Transform> model;
  engine::Ref<engine::Transform> valueText;
  void OnEnable() override { Tick().AddListener(this, &BenchBullet::OnUpdate); }
  void OnDisable() override { Tick().RemoveListener(this, &BenchBullet::OnUpdate); }
  void OnUpdate() {}
};
ENGINE_REGISTER_TYPE(BenchBullet)

class BenchCustomize : public engine::MonoBehaviour {
  ENGINE_COMPONENT(BenchCustomize, engine::MonoBehaviour, ButtonValue, text, colorIndex)
  int ButtonValue = 1;
  engine::Ref<engine::Text> text;
  int colorIndex = 0;
};
ENGINE_REGISTER_TYPE(BenchCustomize)

class BenchOnSocket : public engine::MonoBehaviour {
  ENGINE_COMPONENT(BenchOnSocket, engine::MonoBehaviour, pressDepth, pressTime, bullet)
  float pressDepth = 0.2f;
  float pressTime = 0.1f;
  engine::Ref<BenchBullet> bullet;
};
ENGINE_REGISTER_TYPE(BenchOnSocket)

GameObject* ButtonTemplate() {
  engine::Json node = engine::Json::parse(R"({"name": "Button", "tag": "Untagged", "components": [
      {"id": 10, "type": "BenchBullet", "fields": {"model": 1, "valueText": 2}},
      {"type": "BenchCustomize", "fields": {"ButtonValue": 2, "text": 3}},
      {"type": "BenchOnSocket", "fields": {"bullet": 10}},
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [0.6, 0.3, 0.6]}}],
    "children": [
      {"id": 1, "name": "Model", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer"}]},
      {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"renderMode": "WorldSpace"}}], "children": [
        {"id": 2, "name": "ValueText", "components": [{"type": "RectTransform"},
          {"id": 3, "type": "Text", "fields": {"text": "2"}}]}]}]})");
  GameObject* tpl = engine::Assets::BuildTemplateJson(node, "bench-button.json");
  if (!tpl || !engine::Assets::Errors().empty()) std::abort();
  return tpl;
}

struct World {
  World() {
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    button = ButtonTemplate();
    auto* go = GameObject::Create("Pool");
    go->SetActive(false);
    auto* container = GameObject::Create("Container", go->transform());
    auto* pool = go->AddComponent<ManagerPool>();
    pool->container = container->transform();
    go->SetActive(true);
    parent = GameObject::Create("Row")->transform();
    host.Step();
  }
  ~World() {
    engine::SceneManager::ResetAll();
    engine::Assets::UnloadAll();
  }
  engine::HeadlessHost host{1.0f / 60.0f};
  GameObject* button = nullptr;
  engine::Transform* parent = nullptr;
};

void ReportAllocations(benchmark::State& state, const bench::AllocationScope& scope) {
  state.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(scope.Count()) / static_cast<double>(state.iterations()));
}

// The pool's own work as the game does it for bullets, money, texts and particles: a spawn
// hands out an idle copy at the root, still inactive (its caller activates it), placed at a
// position other than its last one, and the give-back puts it away again. Against it, a fresh
// copy of the inactive template, placed, and its destruction.
glm::vec3 Place(uint64_t i) { return glm::vec3(0, 0, static_cast<float>(i & 7)); }

void BM_PoolSpawnGiveBack(benchmark::State& state) {
  World w;
  // Warm the stack: the steady state of a running game, where every button has come back.
  ManagerPool::Pool(ManagerPool::Spawn(w.button));
  bench::AllocationScope scope;
  uint64_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    GameObject* b = ManagerPool::Spawn(w.button, Place(++i));
    ManagerPool::Pool(b);
  }
  ReportAllocations(state, scope);
  if (ManagerPool::IdleCount(w.button) != 1) state.SkipWithError("the pool did not reuse its object");
}

void BM_InstantiateDestroy(benchmark::State& state) {
  World w;
  w.button->SetActive(false);
  bench::AllocationScope scope;
  uint64_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    GameObject* b = engine::Instantiate(w.button);
    b->transform()->SetLocalPosition(Place(++i));
    engine::DestroyImmediate(b);
  }
  ReportAllocations(state, scope);
}

// The same under a parent, as a socket spawns its button: the object moves into the parent's
// scene and back under the pool's container each time.
void BM_PoolSpawnGiveBackUnderParent(benchmark::State& state) {
  World w;
  ManagerPool::Pool(ManagerPool::Spawn(w.button, glm::vec3(0.0f), glm::quat(0, 0, 0, 0), w.parent));
  bench::AllocationScope scope;
  uint64_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    GameObject* b = ManagerPool::Spawn(w.button, Place(++i), glm::quat(0, 0, 0, 0), w.parent);
    ManagerPool::Pool(b);
  }
  ReportAllocations(state, scope);
  if (ManagerPool::IdleCount(w.button) != 1) state.SkipWithError("the pool did not reuse its object");
}

void BM_InstantiateDestroyUnderParent(benchmark::State& state) {
  World w;
  w.button->SetActive(false);
  bench::AllocationScope scope;
  uint64_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    GameObject* b = engine::Instantiate(w.button, w.parent);
    b->transform()->SetLocalPosition(Place(++i));
    engine::DestroyImmediate(b);
  }
  ReportAllocations(state, scope);
}

// The same with the object put to use in between, as the game does with every button: it is
// activated (its behaviours enable and subscribe, its trigger joins the physics world) and
// deactivated again. The activation is the same work on both sides, plus the creation step
// for a fresh copy.
void BM_PoolSpawnActivateGiveBack(benchmark::State& state) {
  World w;
  // Warm up: the engine's per-frame lists reach the size a steady stream of spawns needs.
  for (int i = 0; i < 1024; ++i) {
    GameObject* b = ManagerPool::Spawn(w.button, Place(static_cast<uint64_t>(i)));
    b->SetActive(true);
    ManagerPool::Pool(b);
    if (i % 256 == 255) w.host.Step();
  }
  bench::AllocationScope scope;
  uint64_t frameAllocations = 0;
  int sinceFrame = 0;
  uint64_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    GameObject* b = ManagerPool::Spawn(w.button, Place(++i));
    b->SetActive(true);
    ManagerPool::Pool(b);
    // Frames run between spawns in a game; the engine compacts its per-frame lists there.
    if (++sinceFrame == 256) {
      state.PauseTiming();
      bench::AllocationScope frame;
      w.host.Step();
      frameAllocations += frame.Count();
      sinceFrame = 0;
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(scope.Count() - frameAllocations) / static_cast<double>(state.iterations()));
  if (ManagerPool::IdleCount(w.button) != 1) state.SkipWithError("the pool did not reuse its object");
}

void BM_InstantiateActivateDestroy(benchmark::State& state) {
  World w;
  w.button->SetActive(false);
  bench::AllocationScope scope;
  uint64_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    GameObject* b = engine::Instantiate(w.button);
    b->transform()->SetLocalPosition(Place(++i));
    b->SetActive(true);
    engine::DestroyImmediate(b);
  }
  ReportAllocations(state, scope);
}

}  // namespace

BENCHMARK(BM_PoolSpawnGiveBack);
BENCHMARK(BM_InstantiateDestroy);
BENCHMARK(BM_PoolSpawnGiveBackUnderParent);
BENCHMARK(BM_InstantiateDestroyUnderParent);
BENCHMARK(BM_PoolSpawnActivateGiveBack);
BENCHMARK(BM_InstantiateActivateDestroy);

BENCHMARK_MAIN();
