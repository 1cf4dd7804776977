// Switching the live virtual camera with a chosen blend: a cut at zero, a blend otherwise.
#include "AsyncStellkitTest.h"
#include "ExtCameraRig.h"
#include "engine/camera/Camera.h"

namespace {

using engine::GameObject;

class ExtCameraRigTest : public stellkittest::AsyncStellkitTest {
 protected:
  // Creation order matters: the tests set no priorities and count on the camera added last being
  // live.
  engine::VirtualCamera* Virtual(const char* name, glm::vec3 position) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    return go->AddComponent<engine::VirtualCamera>();
  }
  engine::CameraBrain* Brain() {
    GameObject* go = GameObject::Create("Main Camera");
    go->AddComponent<engine::Camera>();
    return go->AddComponent<engine::CameraBrain>();
  }
};

TEST_F(ExtCameraRigTest, ZeroBlendCutsAndCompletesAtOnce) {
  engine::CameraBrain* brain = Brain();
  Virtual("A", {0, 0, 0});
  engine::VirtualCamera* b = Virtual("B", {10, 0, 0});
  Virtual("A2", {0, 0, 0});  // raised last: live at first
  // Lets the brain settle on A2 first, so that the move to B is a real switch.
  slow.RunFrames(2);
  // A cut must leave the brain's default blend time as it was, whereas the next test shows a
  // non-zero blend time replacing it.
  const float before = brain->DefaultBlend.Time;

  auto task = Stellkit::ExtCameraRig::MoveToTopOfPrioritySubqueue(b, 0.0f, false);
  slow.Step();
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(brain->transform()->position(), glm::vec3(10, 0, 0));
  EXPECT_EQ(brain->DefaultBlend.Time, before);
}

TEST_F(ExtCameraRigTest, BlendTimeBecomesTheDefaultAndTheTaskWaitsForIt) {
  engine::CameraBrain* brain = Brain();
  engine::VirtualCamera* a = Virtual("A", {0, 0, 0});
  engine::VirtualCamera* b = Virtual("B", {10, 0, 0});
  slow.RunFrames(2);
  ASSERT_EQ(brain->ActiveVirtualCamera(), b);

  // The first pass goes from B to A and the second back to B, so each pass switches cameras. The
  // second runs with time stopped, where a scaled wait would never end.
  for (bool unscaled : {false, true}) {
    SCOPED_TRACE(unscaled);
    engine::Time::timeScale = unscaled ? 0.0f : 1.0f;  // unscaled waits go on with time stopped
    auto task = Stellkit::ExtCameraRig::MoveToTopOfPrioritySubqueue(unscaled ? b : a, 0.5f, unscaled);
    EXPECT_EQ(brain->DefaultBlend.Time, 0.5f);
    // Frames last 0.1 s: after three, 0.3 s of the 0.5 s blend have passed and the task still
    // waits; four more make 0.7 s, past its end.
    slow.RunFrames(3);
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(brain->ActiveVirtualCamera(), unscaled ? b : a);
    slow.RunFrames(4);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
  }
  // The time scale is global and the last pass left it at 0, which would stop time for whatever
  // runs next.
  engine::Time::timeScale = 1.0f;
}

TEST_F(ExtCameraRigTest, WithoutABrainTheTaskFails) {
  auto task = Stellkit::ExtCameraRig::MoveToTopOfPrioritySubqueue(Virtual("A", {}), 1.0f, false);
  // The failure is there as soon as the call returns; no frame has to run.
  EXPECT_TRUE(task.IsFaulted());
}

}  // namespace
