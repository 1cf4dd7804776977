// Live-camera choice by priority, blends between live cameras, the follow-offset body, and
// the hard cut that re-enabling the brain asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <map>
#include <string>

#include "TestScene.h"
#include "engine/Time.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraRig.h"

namespace {

using engine::BlendStyle;
using engine::CameraBrain;
using engine::VirtualCamera;

// Tests with a brain change a priority, target or clock, step the host so that the brain applies
// it, and read the result from the brain's own transform. The expected numbers rest on frames of
// 1/60 s: 30 frames are half a second of blend or shake.
class CameraRigTest : public enginetest::SceneTest {
 protected:
  // The priority is set after the component exists, so among equals the order of the calls counts:
  // A and B both made with 10 leave B live.
  VirtualCamera* Vcam(const std::string& name, int priority, glm::vec3 pos = {0, 0, 0}) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(pos);
    auto* vc = go->AddComponent<VirtualCamera>();
    vc->Priority = priority;
    return vc;
  }
  // The brain shares its object with a Camera, because it moves that object's transform and writes
  // the blended field of view into the Camera beside it.
  CameraBrain* Brain(BlendStyle style, float time) {
    auto* go = engine::GameObject::Create("Main Camera");
    go->AddComponent<engine::Camera>();
    auto* b = go->AddComponent<CameraBrain>();
    b->DefaultBlend.Style = style;
    b->DefaultBlend.Time = time;
    return b;
  }
  // Asks the static choice without a brain or a frame, so a changed priority shows at once.
  static std::string LiveName() {
    VirtualCamera* vc = VirtualCamera::ChooseLive();
    return vc ? vc->gameObject()->name : "none";
  }
};

TEST_F(CameraRigTest, HighestPriorityIsLiveAndTheLatestRaisedWinsTies) {
  struct Step {
    const char* what;
    std::function<void(std::map<std::string, VirtualCamera*>&)> act;
    const char* live;
  };
  std::map<std::string, VirtualCamera*> c;
  c["A"] = Vcam("A", 10);
  c["B"] = Vcam("B", 10);  // enabled later: on top of the tie
  c["C"] = Vcam("C", 5);
  // The steps run in order on the same cameras and each starts from what the last one left, so
  // moving or removing one can change the answers after it.
  const Step steps[] = {
      {"tie broken by enabling order", [](auto&) {}, "B"},
      {"raising A's priority to the same value again is no raise", [](auto& m) { m["A"]->Priority = 10; }, "B"},
      {"a higher priority beats the tie", [](auto& m) { m["C"]->Priority = 11; }, "C"},
      {"two changes in one frame: the later one wins",
       [](auto& m) {
         // No frame runs between these lines. B and A both reach 12, so the order of assignment
         // decides, and A was raised last.
         m["C"]->Priority = 0;
         m["B"]->Priority = 12;
         m["A"]->Priority = 12;
       },
       "A"},
      {"move to the top of the priority group", [](auto& m) { m["B"]->MoveToTopOfPrioritySubqueue(); }, "B"},
      {"a disabled camera does not compete", [](auto& m) { m["B"]->SetEnabled(false); }, "A"},
      {"re-enabling puts it on top of its group", [](auto& m) { m["B"]->SetEnabled(true); }, "B"},
      {"an inactive object does not compete", [](auto& m) { m["B"]->gameObject()->SetActive(false); }, "A"},
  };
  for (const auto& s : steps) {
    s.act(c);
    EXPECT_EQ(LiveName(), s.live) << s.what;
  }
  // B's object is still inactive from the last step, so without A and C no camera competes and the
  // choice is null.
  engine::DestroyImmediate(c["A"]->gameObject());
  engine::DestroyImmediate(c["C"]->gameObject());
  EXPECT_EQ(LiveName(), "none");
}

// With nothing live before it, A shows at once; the change to B takes the default 2 s. Position
// and lens move together: at 0.5, x is halfway from 0 to 10 and the field of view halfway from 40
// to 80.
TEST_F(CameraRigTest, BrainCutsToTheFirstLiveCameraThenBlendsWithItsDefaultBlend) {
  VirtualCamera* a = Vcam("A", 10, {0, 0, 0});
  VirtualCamera* b = Vcam("B", 0, {10, 0, 0});
  a->Lens.FieldOfView = 40;
  b->Lens.FieldOfView = 80;
  CameraBrain* brain = Brain(BlendStyle::Linear, 2.0f);
  engine::Transform* cam = brain->transform();

  host.Step();
  EXPECT_EQ(brain->ActiveVirtualCamera(), a);
  EXPECT_FALSE(brain->IsBlending()) << "the first live camera is a cut";
  EXPECT_EQ(cam->position(), glm::vec3(0, 0, 0));

  a->Priority = 0;
  b->Priority = 10;
  host.Step();  // the blend starts from the outgoing camera
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  EXPECT_TRUE(brain->IsBlending());
  // The frame that starts the blend still has weight 0, which is why the next 60 frames land on 60
  // / 120 = 0.5 and not one frame past it.
  EXPECT_FLOAT_EQ(cam->position().x, 0.0f);
  host.RunFrames(60);  // 1 s of 2
  EXPECT_NEAR(brain->BlendProgress(), 0.5f, 1e-4f);
  EXPECT_NEAR(cam->position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(brain->GetComponent<engine::Camera>()->fieldOfView, 60.0f, 1e-3f);

  // Priorities set again to the same values change nothing: the blend runs on.
  a->Priority = 0;
  b->Priority = 10;
  host.RunFrames(60);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_NEAR(cam->position().x, 10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(brain->GetComponent<engine::Camera>()->fieldOfView, 80.0f);
}

TEST_F(CameraRigTest, EasingShapesTheBlend) {
  struct Case {
    BlendStyle style;
    float t, weight;
  };
  // EaseInOut at 0.25 fits 3t^2 - 2t^3 = 0.1875 - 0.03125 = 0.15625. EaseIn at 0.5 is 0.5 squared,
  // and EaseOut mirrors it: 1 - 0.25 = 0.75. Cut is complete at time 0 already, and a time past
  // the end, 1.5, stays at 1 so that a blend cannot overshoot.
  const Case cases[] = {
      {BlendStyle::Linear, 0.25f, 0.25f}, {BlendStyle::EaseInOut, 0.25f, 0.15625f}, {BlendStyle::EaseInOut, 0.5f, 0.5f},
      {BlendStyle::EaseIn, 0.5f, 0.25f},  {BlendStyle::EaseOut, 0.5f, 0.75f},       {BlendStyle::Cut, 0.0f, 1.0f},
      {BlendStyle::Linear, 1.5f, 1.0f},
  };
  for (const auto& c : cases) {
    engine::BlendDefinition d;
    d.Style = c.style;
    EXPECT_NEAR(d.Evaluate(c.t), c.weight, 1e-6f) << static_cast<int>(c.style) << " at " << c.t;
  }
}

// C takes over while the pose is halfway from A to B, at (5, 0, 0). Half a second later the camera
// is halfway from there to (0, 10, 0), at (2.5, 5, 0); a blend started from B's own pose would
// jump first and give x = 5 here.
TEST_F(CameraRigTest, AnInterruptedBlendStartsAgainFromWhatIsOnScreen) {
  VirtualCamera* a = Vcam("A", 10, {0, 0, 0});
  VirtualCamera* b = Vcam("B", 0, {10, 0, 0});
  VirtualCamera* c = Vcam("C", 0, {0, 10, 0});
  CameraBrain* brain = Brain(BlendStyle::Linear, 1.0f);
  host.Step();
  b->Priority = 20;
  host.Step();
  host.RunFrames(30);  // halfway to B
  const glm::vec3 onScreen = brain->transform()->position();
  EXPECT_NEAR(onScreen.x, 5.0f, 1e-3f);

  c->Priority = 30;
  host.Step();
  EXPECT_EQ(brain->ActiveVirtualCamera(), c);
  EXPECT_NEAR(glm::distance(brain->transform()->position(), onScreen), 0.0f, 1e-3f) << "no jump";
  host.RunFrames(30);
  EXPECT_NEAR(brain->transform()->position().x, 2.5f, 1e-3f);
  EXPECT_NEAR(brain->transform()->position().y, 5.0f, 1e-3f);
  (void)a;
}

TEST_F(CameraRigTest, ReEnablingTheBrainCutsAndScaledBlendsStopWithTime) {
  VirtualCamera* a = Vcam("A", 10, {0, 0, 0});
  VirtualCamera* b = Vcam("B", 0, {10, 0, 0});
  CameraBrain* brain = Brain(BlendStyle::EaseInOut, 2.0f);
  host.Step();

  b->Priority = 20;
  host.Step();
  engine::Time::timeScale = 0.0f;
  host.RunFrames(30);
  EXPECT_FLOAT_EQ(brain->BlendProgress(), 0.0f) << "a scaled blend stands still at time scale 0";
  brain->IgnoreTimeScale = true;
  // The 30 frozen frames are not made up for: the 60 frames since the switch are 1 s of 2, or 0.5,
  // where 90 frames would give 0.75.
  host.RunFrames(60);
  EXPECT_NEAR(brain->BlendProgress(), 0.5f, 1e-4f);
  engine::Time::timeScale = 1.0f;

  a->Priority = 30;
  // Raising A alone would start a new 2 s blend from the pose on screen. Switching the brain off
  // and on makes the next frame a cut, so A's pose shows in full after one step.
  brain->SetEnabled(false);
  brain->SetEnabled(true);
  host.Step();
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(brain->transform()->position(), glm::vec3(0, 0, 0));
}

TEST_F(CameraRigTest, FollowOffsetBodyTracksTheTarget) {
  auto* runner = engine::GameObject::Create("Runner");
  VirtualCamera* follow = Vcam("Follow", 10);
  follow->Follow = runner->transform();
  follow->GetFollowOffsetBody()->FollowOffset = {0, 4, -6.5f};
  CameraBrain* brain = Brain(BlendStyle::Cut, 0.0f);

  runner->transform()->SetPosition({1, 0, 20});
  host.Step();
  EXPECT_EQ(brain->transform()->position(), glm::vec3(1, 4, 13.5f));

  // The offset is read every frame, so a tween of its z shows at once.
  follow->GetFollowOffsetBody()->FollowOffset.z = -5.5f;
  host.Step();
  EXPECT_EQ(brain->transform()->position(), glm::vec3(1, 4, 14.5f));

  // Bound to the target's heading with world up: a turned runner turns the offset, not the roll.
  runner->transform()->SetEulerAngles({0, 90, 0});
  host.Step();
  // A yaw of 90 degrees turns +Z to +X, so the offset (0, 4, -5.5) becomes (-5.5, 4, 0) and the
  // camera stands at (-4.5, 4, 20), still behind the runner and at the same height.
  const glm::vec3 p = brain->transform()->position();
  EXPECT_NEAR(p.x, 1 - 5.5f, 1e-4f);
  EXPECT_NEAR(p.y, 4.0f, 1e-4f);
  EXPECT_NEAR(p.z, 20.0f, 1e-4f);

  // Look-at aims the camera's +Z at the target.
  follow->LookAt = runner->transform();
  host.Step();
  const glm::vec3 toRunner = glm::normalize(runner->transform()->position() - brain->transform()->position());
  EXPECT_GT(glm::dot(brain->transform()->forward(), toRunner), 0.9999f);
}

TEST_F(CameraRigTest, DampingApproachesTheTargetWithoutOvershoot) {
  auto* runner = engine::GameObject::Create("Runner");
  VirtualCamera* follow = Vcam("Follow", 10);
  follow->Follow = runner->transform();
  // In world space with a zero offset the goal is the target's own position, so the gap still to
  // close can be read straight from the pose. Only X is damped.
  follow->Body.bindingMode = engine::BindingMode::WorldSpace;
  follow->Body.FollowOffset = {0, 0, 0};
  follow->Body.Damping = {1, 0, 0};
  Brain(BlendStyle::Cut, 0.0f);
  host.Step();  // snaps to the target on its first frame
  runner->transform()->SetPosition({10, 5, 0});
  host.Step();
  const glm::vec3 first = follow->State().position;
  EXPECT_GT(first.x, 0.0f);
  EXPECT_LT(first.x, 10.0f);
  EXPECT_FLOAT_EQ(first.y, 5.0f) << "an undamped axis is rigid";
  // After the damping time of 1 s about 1% of the gap of 10 is left, or 0.1; the tolerance takes
  // in the extra frame stepped above.
  host.RunSeconds(1.0f);
  EXPECT_NEAR(follow->State().position.x, 9.9f, 0.05f) << "99% of the way after the damping time";
  EXPECT_LE(follow->State().position.x, 10.0f);
}

TEST_F(CameraRigTest, RigLoadsFromAssetsWithReferencesAndNamedValues) {
  engine::Json node = engine::Json::parse(R"({"name": "Rig", "children": [
      {"id": 1, "name": "Runner"},
      {"name": "Follow", "components": [{"type": "VirtualCamera", "fields": {
          "Priority": 7, "Follow": 1, "Body": {"FollowOffset": [0, 3, -6.5], "bindingMode": "WorldSpace"}}}]},
      {"name": "Cam", "components": [{"type": "Camera"}, {"type": "CameraBrain", "fields": {
          "DefaultBlend": {"Style": "Linear", "Time": 0.5}}}]}]})");
  engine::GameObject* tpl = engine::Assets::BuildTemplateJson(node, "rig.json");
  ASSERT_TRUE(tpl);
  EXPECT_TRUE(engine::Assets::Errors().empty());
  engine::GameObject* rig = engine::Instantiate(tpl);
  auto* vc = rig->transform()->Find("Follow")->gameObject()->GetComponent<VirtualCamera>();
  ASSERT_TRUE(vc);
  EXPECT_EQ(vc->Priority, 7);
  EXPECT_EQ(vc->Follow.get(), rig->transform()->Find("Runner")) << "the copy follows its own runner";
  EXPECT_EQ(vc->Body.bindingMode, engine::BindingMode::WorldSpace);
  auto* brain = rig->transform()->Find("Cam")->gameObject()->GetComponent<CameraBrain>();
  EXPECT_EQ(brain->DefaultBlend.Style, BlendStyle::Linear);
  host.Step();
  // The runner stands at the origin, so the pose is the offset itself. One frame is enough despite
  // the 0.5 s blend, because the first live camera is a cut.
  EXPECT_EQ(brain->transform()->position(), glm::vec3(0, 3, -6.5f));
}

}  // namespace

namespace {

// A shake moves what the camera shows, on the unscaled clock, fading to nothing; it never
// moves the pose the rig blends, and a weaker shake does not cut a stronger one short.
TEST_F(CameraRigTest, ShakeJoltsTheCameraThenSettlesExactlyOnItsPose) {
  Vcam("A", 10, {1, 2, 3});
  CameraBrain* brain = Brain(BlendStyle::Linear, 1.0f);
  host.Step();
  ASSERT_EQ(brain->transform()->position(), glm::vec3(1, 2, 3));

  engine::Time::timeScale = 0.0f;  // a hit that stops the game still shakes
  brain->Shake(0.3f, 0.5f);
  float largest = 0.0f;
  for (int i = 0; i < 10; ++i) {
    host.Step();
    // The jolt of a single frame may happen to be small, so the largest of ten is kept. Ten frames
    // are 1/6 s, well inside the 0.5 s shake.
    largest = std::max(largest, glm::length(brain->transform()->position() - glm::vec3(1, 2, 3)));
    EXPECT_LE(glm::length(brain->ShakeOffset()), 0.3f * 1.01f);
  }
  EXPECT_GT(largest, 0.02f);
  brain->Shake(0.01f, 0.05f);  // weaker and shorter: the running shake goes on
  // With the ten frames above this makes 40, about 0.67 s, which is past the first shake's 0.5 s.
  // The checks below are exact: an offset merely near zero would leave the camera resting off its
  // pose.
  host.RunFrames(30);
  EXPECT_EQ(brain->ShakeOffset(), glm::vec3(0.0f));
  EXPECT_EQ(brain->transform()->position(), glm::vec3(1, 2, 3));
  engine::Time::timeScale = 1.0f;

  brain->Shake(0.0f, 1.0f);  // nothing to shake
  brain->Shake(1.0f, 0.0f);
  host.Step();
  EXPECT_EQ(brain->transform()->position(), glm::vec3(1, 2, 3));
}

}  // namespace
