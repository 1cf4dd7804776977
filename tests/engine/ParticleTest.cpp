// Particle systems: emission counts from bursts and rate, the playing states, repeatable
// random streams, replay when a pooled effect is enabled again, simulation spaces, and where
// particles stand when their moves are applied late or their emitter rides a moving parent.
#include "TestScene.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/fx/ParticleSystem.h"

namespace {

using engine::ParticleSystem;

class Particles : public enginetest::SceneTest {
 protected:
  // A system that does not start by itself, driven by Simulate with exact binary steps.
  ParticleSystem* Make(const char* name = "fx") {
    auto* go = engine::GameObject::Create(name);
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = 1;
    ps->rateOverTime = 8;
    ps->startLifetime = {2, 2};
    ps->bursts = {{0.0f, 5, 1, 0.01f}};
    go->SetActive(true);
    return ps;
  }
};

TEST_F(Particles, BurstAndRateEmitExactCountsAndTheSystemStopsWhenAllDie) {
  ParticleSystem* ps = Make();
  EXPECT_TRUE(ps->isStopped());
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0) << "nothing is emitted before time moves";
  ps->Simulate(0.125f);
  EXPECT_EQ(ps->particleCount(), 5 + 1);
  for (int i = 0; i < 3; ++i) ps->Simulate(0.125f);
  EXPECT_EQ(ps->particleCount(), 5 + 4);
  for (int i = 0; i < 4; ++i) ps->Simulate(0.125f);
  EXPECT_EQ(ps->particleCount(), 5 + 8);
  EXPECT_FALSE(ps->isEmitting()) << "a one-shot system stops emitting after its duration";
  EXPECT_TRUE(ps->isPlaying()) << "still playing while particles live";
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 13);
  ps->Simulate(1.0f);  // 2.5 s: those born up to 0.5 s have lived their 2 s
  EXPECT_EQ(ps->particleCount(), 4);
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, LoopingSystemRepeatsItsBurstCycles) {
  ParticleSystem* ps = Make();
  ps->looping = true;
  ps->rateOverTime = 0;
  ps->startLifetime = {100, 100};
  ps->bursts = {{0.0f, 2, 3, 0.25f}};  // at 0, 0.25 and 0.5 of every loop
  ps->Play();
  ps->Simulate(0.375f);
  EXPECT_EQ(ps->particleCount(), 4);
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 6);
  ps->Simulate(0.5f);  // across the loop's end: 0 and 0.25 of the second loop
  EXPECT_EQ(ps->particleCount(), 10);
  ps->maxParticles = 11;
  ps->Simulate(1.0f);
  EXPECT_EQ(ps->particleCount(), 11) << "never more than maxParticles";
}

TEST_F(Particles, RandomStreamsRepeatWithTheSameSeed) {
  auto run = [&](uint64_t globalSeed, bool autoSeed) {
    ParticleSystem* ps = Make();
    ps->shape = engine::ParticleSystemShapeType::Sphere;
    ps->startLifetime = {0.2f, 1.5f};
    ps->startSpeed = {1, 3};
    ps->startSize = {0.1f, 0.5f};
    ps->autoRandomSeed = autoSeed;
    ps->randomSeed = 7;
    engine::Random::InitState(globalSeed);
    ps->Play();
    std::vector<int> counts;
    for (int i = 0; i < 12; ++i) {
      ps->Simulate(0.125f);
      counts.push_back(ps->particleCount());
    }
    std::vector<float> xs;
    for (const auto& p : ps->particles()) xs.push_back(p.position.x + p.size);
    engine::DestroyImmediate(ps->gameObject());
    return std::make_pair(counts, xs);
  };
  auto a = run(42, true), b = run(42, true), c = run(43, true);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.second, c.second);
  EXPECT_EQ(run(1, false), run(2, false)) << "a fixed seed ignores the global stream";
  // Lifetimes drawn from [0.2, 1.5] make the live count depend on the draws; it has fallen
  // below the 13 emitted.
  EXPECT_LT(a.first.back(), 13);
}

TEST_F(Particles, StopPauseClearAndChildren) {
  ParticleSystem* ps = Make();
  auto* child = engine::GameObject::Create("child", ps->transform());
  auto* sub = child->AddComponent<ParticleSystem>();
  sub->playOnAwake = false;
  sub->rateOverTime = 4;
  ps->Play();
  EXPECT_TRUE(sub->isPlaying()) << "Play reaches the children";
  ps->Simulate(0.25f);
  sub->Simulate(0.25f);
  EXPECT_EQ(sub->particleCount(), 1);

  ps->Pause();
  ps->Simulate(0.25f);
  EXPECT_EQ(ps->particleCount(), 7);
  EXPECT_TRUE(ps->isPaused());
  ps->Play();  // resumes where it was
  ps->Simulate(0.125f);
  EXPECT_EQ(ps->particleCount(), 8);

  ps->Stop(false);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(sub->isEmitting()) << "withChildren false leaves the children";
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 8) << "stopping keeps the living particles";
  ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_EQ(sub->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, PlayOnAwakeReplaysEachTimeAPooledEffectIsEnabled) {
  auto* go = engine::GameObject::Create("pooled");
  go->SetActive(false);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->looping = false;
  ps->duration = 0.5f;
  ps->rateOverTime = 0;
  ps->startLifetime = {5, 5};
  ps->bursts = {{0.0f, 3, 1, 0.01f}};
  go->SetActive(true);
  host.RunFrames(3);
  EXPECT_EQ(ps->particleCount(), 3);
  EXPECT_NE(std::find(ParticleSystem::Enabled().begin(), ParticleSystem::Enabled().end(), ps), ParticleSystem::Enabled().end());

  go->SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_EQ(std::find(ParticleSystem::Enabled().begin(), ParticleSystem::Enabled().end(), ps), ParticleSystem::Enabled().end());
  host.RunFrames(60);
  go->SetActive(true);
  host.RunFrames(3);
  EXPECT_EQ(ps->particleCount(), 3) << "a second burst, not the remains of the first";

  engine::Time::timeScale = 0;
  go->SetActive(false);
  go->SetActive(true);
  host.RunFrames(3);
  EXPECT_EQ(ps->particleCount(), 0) << "scaled time stands still";
  ps->useUnscaledTime = true;
  host.Step();
  EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(Particles, SimulationSpaces) {
  ParticleSystem* ps = Make();
  ps->transform()->SetPosition({10, 0, 0});
  ps->shape = engine::ParticleSystemShapeType::Point;
  ps->startSpeed = {4, 4};
  ps->rateOverTime = 0;
  ps->simulationSpace = engine::ParticleSystemSimulationSpace::World;
  ps->Play();
  ps->Simulate(0.125f);
  ps->transform()->SetPosition({0, 0, 0});
  ps->Simulate(0.25f);
  ASSERT_EQ(ps->particleCount(), 5);
  // Born at the system's position, flying forward (+z), not following the system.
  EXPECT_NEAR(ps->particles()[0].position.x, 10.0f, 1e-5f);
  EXPECT_NEAR(ps->particles()[0].position.z, 1.0f, 1e-5f);
  EXPECT_EQ(ps->simulationToWorld(), glm::mat4(1.0f));

  ParticleSystem* local = Make("local");
  local->shape = engine::ParticleSystemShapeType::Point;
  local->rateOverTime = 0;
  local->gravityModifier = 1;
  local->startSpeed = {0, 0};
  local->colorOverLifetime = true;
  local->startColor = engine::Color(1, 1, 1, 1);
  local->endColor = engine::Color(1, 1, 1, 0);
  local->sizeOverLifetime = {1, 0};
  local->Play();
  local->Simulate(0.125f);
  local->transform()->SetPosition({0, 5, 0});
  local->Simulate(1.0f);  // half of the 2 s lifetime
  const auto& p = local->particles()[0];
  EXPECT_LT(p.position.y, -4.0f) << "gravity pulls along world down";
  EXPECT_NEAR(glm::vec3(local->simulationToWorld() * glm::vec4(p.position, 1)).y, p.position.y + 5, 1e-4f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-5f);
  EXPECT_NEAR(p.size, 0.5f, 1e-5f);
}

// Without gravity a particle's move is applied when it is read; with gravity every step. Both
// must put each particle at birth position + what its velocity carried it since its own birth,
// also for particles born at different steps and across a switch of gravity on and off.
TEST_F(Particles, PositionsFollowEachParticlesOwnAgeWhetherMovesAreAppliedLateOrEachStep) {
  struct Case {
    const char* what;
    float gravityFrom;  // gravity switched on from this step on (never when negative)
    float gravityTo;    // ... and off again from this step on
  };
  const Case cases[] = {{"no gravity", -1, -1}, {"gravity throughout", 0, 100}, {"gravity in the middle", 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleSystem* ps = Make();
    ps->shape = engine::ParticleSystemShapeType::Point;
    ps->simulationSpace = engine::ParticleSystemSimulationSpace::World;
    ps->startSpeed = {2, 2};
    ps->rateOverTime = 0;
    ps->bursts = {{0.0f, 1, 3, 0.25f}};  // one particle at 0, 0.25 and 0.5 s
    ps->startLifetime = {10, 10};
    ps->Play();
    // Reference: each particle integrated step by step as the system did before.
    std::vector<glm::vec3> pos, vel;
    for (int step = 0; step < 6; ++step) {
      const bool gravity = step >= c.gravityFrom && step < c.gravityTo && c.gravityFrom >= 0;
      ps->gravityModifier = gravity ? 1.0f : 0.0f;
      for (size_t i = 0; i < pos.size(); ++i) {
        if (gravity) vel[i].y -= 9.81f * 0.125f;
        pos[i] += vel[i] * 0.125f;
      }
      ps->Simulate(0.125f);
      while (pos.size() < static_cast<size_t>(ps->particleCount())) {
        pos.push_back(glm::vec3(0.0f));
        vel.push_back(glm::vec3(0, 0, 2));
      }
      ASSERT_EQ(ps->particles().size(), pos.size());
      for (size_t i = 0; i < pos.size(); ++i) {
        EXPECT_NEAR(ps->particles()[i].position.y, pos[i].y, 1e-4f) << "particle " << i << " after step " << step;
        EXPECT_NEAR(ps->particles()[i].position.z, pos[i].z, 1e-4f) << "particle " << i << " after step " << step;
        EXPECT_NEAR(ps->particles()[i].velocity.y, vel[i].y, 1e-4f);
      }
    }
    EXPECT_EQ(ps->particleCount(), 3);
    engine::DestroyImmediate(ps->gameObject());
  }
}

// A trail on a moving object emits where the object is now, through a parent that moves every
// frame, one that turns, and after it was moved to another parent.
TEST_F(Particles, WorldSpaceEmissionFollowsTheParentChainAcrossMovesAndANewParent) {
  auto* a = engine::GameObject::Create("a");
  auto* b = engine::GameObject::Create("b");
  b->transform()->SetPosition({0, 0, 50});
  b->transform()->SetLocalEulerAngles({0, 90, 0});  // +z turns to +x
  ParticleSystem* ps = Make("trail");
  ps->transform()->SetParent(a->transform(), false);
  ps->transform()->SetLocalPosition({0, 1, 0});
  ps->shape = engine::ParticleSystemShapeType::Point;
  ps->simulationSpace = engine::ParticleSystemSimulationSpace::World;
  ps->startSpeed = {0, 0};
  ps->rateOverTime = 0;
  ps->startLifetime = {100, 100};
  ps->bursts = {};
  ps->Play();
  std::vector<glm::vec3> expected;
  for (int frame = 0; frame < 3; ++frame) {
    a->transform()->SetPosition({static_cast<float>(frame), 0, 0});
    ps->Emit(1);
    expected.emplace_back(static_cast<float>(frame), 1, 0);
  }
  ps->transform()->SetParent(b->transform(), false);
  ps->transform()->SetLocalPosition({0, 0, 2});
  ps->Emit(1);
  expected.emplace_back(2, 0, 50);
  b->transform()->SetParent(a->transform(), true);  // the chain grows by a level above
  a->transform()->SetPosition({10, 0, 0});
  ps->Emit(1);
  expected.emplace_back(10, 0, 50);  // b stays 2 m short of a in x, the trail 2 m along b's +z
  ASSERT_EQ(ps->particles().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const glm::vec3 at = ps->particles()[i].position;
    EXPECT_NEAR(glm::distance(at, expected[i]), 0.0f, 1e-4f)
        << "particle " << i << " at " << at.x << ", " << at.y << ", " << at.z;
  }
}

}  // namespace
