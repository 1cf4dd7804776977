// Pooled effects going back after their lifetime, the end hand's slap, idle and hearts, and
// the road laid out in pieces.
#include <cmath>
#include <glm/geometric.hpp>
#include <tuple>

#include "GameTestScene.h"
#include "ManagerPool.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/tween/Tweens.h"
#include "jackpot/LevelEndAnim.h"
#include "jackpot/ParticleEntity.h"
#include "jackpot/RoadStackManager.h"

namespace {

using namespace Project::Zarnick;
using engine::GameObject;
using Stellkit::ManagerPool;

// Runs pooled effects, the end hand and the road stack against a ManagerPool built fresh for each
// test. Prefabs come from Template as inactive objects, so a spawned copy starts its lifetime only
// when the test activates it. Time moves only through host.Step and host.RunFrames, at 60 frames a
// second, and the checks sit a few frames either side of each deadline. The hand test drives a
// controller built in code, whose clip events call back into LevelEndAnim, which in turn fires the
// triggers that switch the clips.
class LevelEndEffects : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto* go = GameObject::Create("Pool");
    // Kept inactive until the container is assigned, so the pool does not wake without it.
    go->SetActive(false);
    auto* container = GameObject::Create("Container", go->transform());
    pool = go->AddComponent<ManagerPool>();
    pool->container = container->transform();
    go->SetActive(true);
  }
  void TearDown() override {
    // Tweens end before the base teardown, so none is left to carry over into the next test.
    engine::Tweens::KillAll();
    GameTest::TearDown();
  }
  static GameObject* Template(const char* name) {
    auto* go = GameObject::Create(name);
    go->SetActive(false);
    return go;
  }
  ManagerPool* pool = nullptr;
};

TEST_F(LevelEndEffects, AnEffectGoesBackToThePoolItsLifetimeAfterEachStart) {
  GameObject* effect = Template("Burst");
  effect->AddComponent<ParticleEntity>()->timer = 1.5f;

  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    GameObject* copy = ManagerPool::Spawn(effect);
    ASSERT_NE(copy, nullptr);
    copy->SetActive(true);
    host.RunFrames(87);  // 1.45 s
    EXPECT_TRUE(copy->activeSelf());
    host.RunFrames(6);  // 1.55 s
    EXPECT_FALSE(copy->activeSelf());
    // One idle copy after the second use as well: that spawn took the returned copy instead of
    // adding another.
    EXPECT_EQ(ManagerPool::IdleCount(effect), 1u);
  }

  // Given back early by someone else, it does not go back a second time later.
  GameObject* copy = ManagerPool::Spawn(effect);
  copy->SetActive(true);
  host.RunFrames(30);
  ManagerPool::Pool(copy);
  GameObject* again = ManagerPool::Spawn(effect);
  // The rest depends on getting the same object back, since only then could a timer left from the
  // first use hit the second.
  ASSERT_EQ(again, copy);
  again->SetActive(true);
  // 30 + 70 frames is about 1.67 s after the first start but only 1.17 s after the second, so a
  // leftover timer would show here. The next 25 frames bring the second use to about 1.58 s, past
  // its own 1.5 s.
  host.RunFrames(70);  // past the first use's 1.5 s
  EXPECT_TRUE(again->activeSelf());
  host.RunFrames(25);
  EXPECT_FALSE(again->activeSelf());
}

TEST_F(LevelEndEffects, TheEndHandSlapsIdlesAndBurstsHeartsFromItsOwnClips) {
  // Idle holds for 0.5 s and asks for the slap; the slap bursts hearts halfway and asks for idle.
  auto event = [](engine::AnimationClip* clip, float time, const char* fn) {
    engine::AnimationEvent e;
    e.time = time;
    e.functionName = fn;
    clip->events.push_back(e);
  };
  auto* idle = engine::Assets::Create<engine::AnimationClip>("EndIdle");
  idle->length = 0.5f;
  event(idle, 0.5f, "HandSlapAnim");
  auto* slap = engine::Assets::Create<engine::AnimationClip>("EndSlap");
  slap->length = 0.4f;
  event(slap, 0.2f, "HeartParticleSpawn");
  event(slap, 0.4f, "HandIdleAnim");
  auto* controller = engine::Assets::Create<engine::AnimatorController>("EndHand");
  controller->defaultState = "Idle";
  // Each state is entered from any state by its own trigger, so the hand can be switched whichever
  // clip is playing.
  for (auto [name, clip, trigger] : {std::tuple{"Idle", idle, "idle"}, std::tuple{"Slap", slap, "slap"}}) {
    engine::AnimatorState state;
    state.name = name;
    state.clip = clip;
    controller->states.push_back(state);
    engine::AnimatorTransition to;
    to.trigger = trigger;
    to.to = name;
    controller->anyStateTransitions.push_back(to);
  }

  GameObject* heart = Template("Hearts");
  heart->AddComponent<ParticleEntity>()->timer = 1.0f;

  auto* go = Template("EndHand");
  go->transform()->SetPosition({1, 2, 90});
  auto* animator = go->AddComponent<engine::Animator>();
  animator->controller = controller;
  auto* end = go->AddComponent<LevelEndAnim>();
  end->HandAnim = animator;
  end->HeartParticle = heart;
  go->SetActive(true);
  host.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));

  host.RunFrames(33);  // 0.55 s: the idle clip's event slapped
  EXPECT_TRUE(animator->IsInState("Slap"));
  // The inactive heart template is not counted by this search, so an empty result means nothing
  // has spawned yet.
  EXPECT_TRUE(engine::FindObjectsOfType<ParticleEntity>().empty());
  host.RunFrames(14);  // 0.78 s: halfway through the slap
  auto hearts = engine::FindObjectsOfType<ParticleEntity>();
  ASSERT_EQ(hearts.size(), 1u);
  EXPECT_LT(glm::distance(hearts[0]->transform()->position(), glm::vec3(1, 2.5f, 90)), 1e-5f) << "half a unit above";

  host.RunFrames(12);  // 0.98 s: the slap's end asked for idle
  EXPECT_TRUE(animator->IsInState("Idle"));

  // The operations work when wired directly too.
  end->HandSlapAnim();
  host.Step();
  EXPECT_TRUE(animator->IsInState("Slap"));
  end->HandIdleAnim();
  host.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(LevelEndEffects, RoadPiecesAreLaidFourUnitsApartUnderTheGroundAndResetDestroysThem) {
  GameObject* road = Template("Road");
  auto* go = GameObject::Create("RoadStack");
  go->transform()->SetPosition({3, 1, -5});
  go->transform()->SetEulerAngles({0, 30, 0});
  auto* stack = go->AddComponent<RoadStackManager>();
  stack->Road = road;
  stack->SpawnCount = 3;

  stack->SpawnRoad();
  stack->SpawnRoad();  // a second set on top of the first
  ASSERT_EQ(stack->RoadList.size(), 6u);
  for (size_t i = 0; i < stack->RoadList.size(); ++i) {
    engine::Transform* t = stack->RoadList[i]->transform();
    EXPECT_TRUE(t->gameObject()->activeSelf());
    EXPECT_EQ(t->parent(), go->transform());
    // World positions: both sets lie at z 0, 4 and 8, hence i % 3, even though the parent is moved
    // and turned.
    EXPECT_LT(glm::distance(t->position(), glm::vec3(0, -0.45f, 4.0f * static_cast<float>(i % 3))), 1e-4f) << i;
    // The absolute value is needed because q and -q are the same rotation.
    EXPECT_GT(std::abs(glm::dot(t->rotation(), glm::quat(1, 0, 0, 0))), 1.0f - 1e-5f) << "world angles zero";
  }

  // References copied before the reset empties RoadList; they turn false once their pieces are
  // destroyed.
  std::vector<engine::Ref<GameObject>> laid(stack->RoadList.begin(), stack->RoadList.end());
  stack->RoadReset();
  EXPECT_TRUE(stack->RoadList.empty());
  host.Step();
  for (const auto& piece : laid) EXPECT_FALSE(piece) << "destroyed, not pooled";
  EXPECT_EQ(ManagerPool::IdleCount(road), 0u);
  stack->RoadReset();  // nothing left: nothing happens
  EXPECT_TRUE(stack->RoadList.empty());
}

}  // namespace
