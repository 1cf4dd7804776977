// Animator: named triggers play clips from data, non-looping clips return to the idle state and
// the rest pose, events reach live receivers only, and pooled (disabled) animators forget
// triggers.
#include <glm/geometric.hpp>

#include "TestScene.h"
#include "engine/Log.h"
#include "engine/anim/Animator.h"

namespace {

using engine::Animator;

class AnimatorFixture : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Assets::SetRoot(std::string(ZARNICK_TEST_FIXTURES) + "/assets");
    engine::Assets::ClearErrors();
    hand = engine::Instantiate(engine::Assets::LoadTemplate("AnimHand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
    animator = hand->GetComponent<Animator>();
    finger = hand->transform()->Find("Finger");
    ASSERT_NE(finger, nullptr);
  }
  engine::GameObject* hand = nullptr;
  Animator* animator = nullptr;
  engine::Transform* finger = nullptr;
};

constexpr float kDt = 1.0f / 60.0f;

TEST_F(AnimatorFixture, PickPlaysTheClipAndReturnsToIdleAndTheRestPose) {
  host.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_EQ(finger->localPosition(), glm::vec3(0, 0.5f, 0));

  animator->SetTrigger("pick");
  EXPECT_TRUE(animator->IsTriggerSet("pick"));
  host.RunFrames(12);  // 0.2 s into a 0.4 s clip, keys listed out of order in the file
  EXPECT_TRUE(animator->IsInState("Pick"));
  EXPECT_FALSE(animator->IsTriggerSet("pick")) << "the transition used the trigger up";
  auto info = animator->GetCurrentAnimatorStateInfo();
  EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-3f);
  EXPECT_NEAR(finger->localPosition().y, 0.0f, 1e-3f);
  EXPECT_NEAR(finger->localEulerAngles().x, 20.0f, 0.1f);

  host.RunFrames(12);
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_NEAR(glm::distance(finger->localPosition(), glm::vec3(0, 0.5f, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(finger->localEulerAngles().x, 0.0f, 1e-3f);
}

TEST_F(AnimatorFixture, TriggerWhilePlayingRestartsAndStateTransitionsNeedTheirTrigger) {
  host.Step();
  animator->SetTrigger("pick");
  host.RunFrames(18);
  animator->SetTrigger("pick");
  host.Step();
  EXPECT_TRUE(animator->IsInState("Pick"));
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().time, kDt, 1e-5f);

  animator->SetTrigger("slap");
  host.RunFrames(90);  // the slap loops and never ends by itself
  EXPECT_TRUE(animator->IsInState("Slap"));
  EXPECT_NEAR(hand->transform()->localScale().x, 2.0f, 0.05f);
  animator->SetTrigger("idle");
  host.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_EQ(hand->transform()->localScale(), glm::vec3(1, 1, 1));

  // A trigger withdrawn before the animator ran does nothing.
  animator->SetTrigger("pick");
  animator->ResetTrigger("pick");
  host.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorFixture, TimeScaleAndUnscaledMode) {
  host.Step();
  animator->SetTrigger("pick");
  engine::Time::timeScale = 0;
  host.RunFrames(10);
  EXPECT_TRUE(animator->IsInState("Pick"));
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().time, 0.0f);
  animator->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
  host.RunFrames(30);
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorFixture, DisabledAnimatorIgnoresTriggersAndRestartsFromIdle) {
  host.Step();
  animator->SetTrigger("slap");
  host.RunFrames(5);
  ASSERT_TRUE(animator->IsInState("Slap"));
  animator->SetTrigger("pick");  // pending when the object goes back to the pool
  hand->SetActive(false);
  animator->SetTrigger("pick");  // ignored while inactive
  hand->SetActive(true);
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_FALSE(animator->IsTriggerSet("pick"));
  host.RunFrames(5);
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorFixture, EventsCallLiveReceiversOnceAtTheirTime) {
  auto* receiver = engine::GameObject::Create("receiver");
  auto* gone = engine::GameObject::Create("gone");
  int pressed = 0, goneCalls = 0;
  float at = -1;
  animator->AddEventHandler("Pressed", receiver, [&] {
    ++pressed;
    at = animator->GetCurrentAnimatorStateInfo().time;
  });
  animator->AddEventHandler("Pressed", gone, [&] { ++goneCalls; });
  engine::DestroyImmediate(gone);
  host.Step();
  animator->SetTrigger("pick");
  host.RunFrames(30);
  EXPECT_EQ(pressed, 1);
  EXPECT_NEAR(at, 0.2f, kDt + 1e-4f);
  EXPECT_EQ(goneCalls, 0);

  // A handler that destroys the animator's object ends the step safely.
  animator->AddEventHandler("Pressed", nullptr, [&] { engine::DestroyImmediate(hand); });
  animator->SetTrigger("pick");
  host.RunFrames(30);
  EXPECT_EQ(pressed, 2);
}

TEST_F(AnimatorFixture, ControllerNamingAMissingStateIsReported) {
  engine::LogCapture log;
  ASSERT_NE(engine::Assets::Get<engine::AnimatorController>("AnimBroken"), nullptr);
  EXPECT_TRUE(log.Contains("AnimatorController \"AnimBroken\": states[0].next: no state \"Nowhere\""));
  // Play names states; an unknown one changes nothing.
  host.Step();
  EXPECT_FALSE(animator->Play("Nowhere"));
  EXPECT_TRUE(animator->Play("Pick", 0.5f));
  EXPECT_NEAR(finger->localPosition().y, 0.0f, 1e-4f);
}

}  // namespace
