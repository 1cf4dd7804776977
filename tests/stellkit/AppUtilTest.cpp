// The library's tick and safe-area watch, and the components that fit cameras and canvases
// to the safe area.
#include "AsyncStellkitTest.h"
#include "CameraSafeArea.h"
#include "CanvasSafeArea.h"
#include "QuorApp.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace {

using engine::GameObject;
using Stellkit::AppUtil;
using Stellkit::CameraSafeArea;
using Stellkit::CanvasSafeArea;

// Records what AppUtil's two events deliver. The fixture holds it by value and registers its
// address, so each test starts with both counts at zero.
struct Counter {
  int ticks = 0, changes = 0;
  float lastDt = 0;
  void OnTick(float dt) {
    ++ticks;
    lastDt = dt;
  }
  void OnChange() { ++changes; }
};

class AppUtilTest : public stellkittest::AsyncStellkitTest {
 protected:
  // Both listeners are added before a test starts the loops, so the very first tick and the first
  // safe-area check are counted too.
  void SetUp() override {
    AsyncStellkitTest::SetUp();
    AppUtil::CallUpdate.AddListener(&counter, &Counter::OnTick);
    AppUtil::CallSafeAreaChange.AddListener(&counter, &Counter::OnChange);
  }
  Counter counter;
};

TEST_F(AppUtilTest, RegistrationCreatesTheSaveFolderAndJoinsTheBootPhase) {
  AppUtil::Register();
  EXPECT_TRUE(std::filesystem::is_directory(dataDir / "QuorSave"));
  EXPECT_TRUE(AppUtil::IsTickRunning());
  EXPECT_TRUE(AppUtil::IsSafeAreaWatchRunning());

  // The folder made by Register() is removed first, so finding it again proves that the boot phase
  // created it.
  std::filesystem::remove_all(dataDir / "QuorSave");
  auto phase = Quorvane::QuorApp::InitAfterAssembliesLoaded.Invoke(Quorvane::object{});
  EXPECT_TRUE(phase.IsCompletedSuccessfully());
  EXPECT_TRUE(std::filesystem::is_directory(dataDir / "QuorSave"));

  // The loops were running already: the phase started no second copy of them.
  slow.RunFrames(5);
  // A second tick loop would have raised the event twice a frame and given 10.
  EXPECT_EQ(counter.ticks, 5);  // once per frame
}

TEST_F(AppUtilTest, TickRaisesEachFrameWithItsDeltaUntilPlayEnds) {
  AppUtil::StartLoops();
  AppUtil::StartLoops();  // at most one of each loop
  slow.RunFrames(10);
  EXPECT_EQ(counter.ticks, 10);
  EXPECT_FLOAT_EQ(counter.lastDt, 0.1f);

  // Three frames pass with play ended, yet the count rises only from 10 to 11. Setting the flag
  // back to true does not revive the loop, which has to be started again.
  engine::Application::isPlaying = false;
  slow.RunFrames(3);
  engine::Application::isPlaying = true;
  EXPECT_EQ(counter.ticks, 11);  // the wait in flight ends once, then the loop stops
  EXPECT_FALSE(AppUtil::IsTickRunning());
}

TEST_F(AppUtilTest, SafeAreaIsWatchedOncePerSecond) {
  AppUtil::StartLoops();
  // A frame lasts 0.1 s, so nine stay below the one-second interval and two more carry the watch
  // past it, to 1.1 s.
  slow.RunFrames(9);  // 0.9 s
  EXPECT_EQ(counter.changes, 0);
  slow.RunFrames(2);
  EXPECT_EQ(counter.changes, 1);  // the first check always fires
  slow.RunFrames(30);
  EXPECT_EQ(counter.changes, 1);  // unchanged since

  // Eleven frames are 1.1 s, enough to include a check wherever the watch stands within its
  // second.
  engine::Screen::safeArea = engine::Rect(0, 40, 540, 880);  // the device turned
  slow.RunFrames(11);
  EXPECT_EQ(counter.changes, 2);
  EXPECT_EQ(AppUtil::lastSafeArea, engine::Rect(0, 40, 540, 880));
}

class SafeArea : public stellkittest::AsyncStellkitTest {
 protected:
  void SetUp() override {
    AsyncStellkitTest::SetUp();
    // The margins are 50 on the left and right, 100 at the low y edge and 200 at the high one. The
    // unequal pair exposes a fit that swaps the two vertical edges.
    engine::Screen::SetSize(1000, 2000);
    engine::Screen::safeArea = engine::Rect(50, 100, 900, 1700);
  }
  // The object stays inactive until its weights are set, so the fit applied at registration
  // already uses them.
  static CameraSafeArea* MakeCamera(engine::Rect scale) {
    GameObject* go = GameObject::Create("Cam");
    go->SetActive(false);
    go->AddComponent<engine::Camera>();
    auto* fit = go->AddComponent<CameraSafeArea>();
    fit->scale = scale;
    go->SetActive(true);
    return fit;
  }
  // The panel sits below an object with a Canvas, which CanvasSafeArea needs in order to register.
  // As in MakeCamera, activation comes last.
  static CanvasSafeArea* MakePanel(engine::Rect scale) {
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<engine::Canvas>();
    GameObject* panel = GameObject::Create("Panel", root->transform());
    panel->SetActive(false);
    panel->AddComponent<engine::RectTransform>();
    auto* fit = panel->AddComponent<CanvasSafeArea>();
    fit->scale = scale;
    panel->SetActive(true);
    return fit;
  }
  static void ExpectRect(engine::Rect a, engine::Rect b) {
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
    EXPECT_NEAR(a.width, b.width, 0.01f);
    EXPECT_NEAR(a.height, b.height, 0.01f);
  }
};

TEST_F(SafeArea, CameraFitsWithWeights) {
  struct Case {
    engine::Rect scale, expected;
  };
  // The weights in x and y scale the offset: 0.5 turns 50, 100 into 25, 50. The size is no plain
  // blend of screen and safe area, as half weights give 962.5 by 1875, not 950 by 1850. In the
  // last row 2 counts as 1 and -1 as 0, hence x 50 and y 0.
  const Case cases[] = {
      {{1, 1, 1, 1}, {50, 100, 900, 1700}},
      {{0, 0, 0, 0}, {0, 0, 1000, 2000}},
      {{0.5f, 0.5f, 0.5f, 0.5f}, {25, 50, 962.5f, 1875}},
      {{2, -1, 1, 1}, {50, 0, 900, 1700}},  // weights are clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale.x << "," << c.scale.y << "," << c.scale.width << "," << c.scale.height);
    CameraSafeArea* fit = MakeCamera(c.scale);
    EXPECT_TRUE(fit->IsRegistered());
    ExpectRect(fit->cam->pixelRect(), c.expected);  // applied at registration
  }
}

TEST_F(SafeArea, CanvasFitsWithWeights) {
  CanvasSafeArea* all = MakePanel({1, 1, 1, 1});
  ASSERT_TRUE(all->IsRegistered());
  // Anchors are fractions of the screen: the minimum is 50/1000 and 100/2000, the maximum
  // (50+900)/1000 and (100+1700)/2000.
  EXPECT_EQ(all->safeAreaTransform->anchorMin, glm::vec2(0.05f, 0.05f));
  EXPECT_EQ(all->safeAreaTransform->anchorMax, glm::vec2(0.95f, 0.9f));

  // A width weight of 0 moves the right edge out to the screen's, 1.0, while the left edge keeps
  // its 0.05 inset.
  CanvasSafeArea* openRight = MakePanel({1, 1, 0, 1});
  EXPECT_EQ(openRight->safeAreaTransform->anchorMin, glm::vec2(0.05f, 0.05f));
  EXPECT_EQ(openRight->safeAreaTransform->anchorMax, glm::vec2(1.0f, 0.9f));
}

TEST_F(SafeArea, RegisteredComponentsRefitOnChangeAndStopWhenDestroyed) {
  AppUtil::StartLoops();
  engine::LogCapture log;
  CameraSafeArea* cam = MakeCamera({1, 1, 1, 1});
  cam->canDebug = true;
  CanvasSafeArea* panel = MakePanel({1, 1, 1, 1});
  // Lets the watch's first check, which fires even without a change, pass before the safe area is
  // altered.
  slow.RunFrames(11);

  engine::Screen::safeArea = engine::Rect(0, 0, 1000, 1900);
  slow.RunFrames(11);
  ExpectRect(cam->cam->pixelRect(), {0, 0, 1000, 1900});
  EXPECT_EQ(panel->safeAreaTransform->anchorMax, glm::vec2(1.0f, 0.95f));
  EXPECT_TRUE(log.Contains("Cam:ApplySafeNow"));

  // Only the fitting component is destroyed, so the camera is kept by its own reference to be
  // examined afterwards.
  engine::Ref<engine::Camera> camera = cam->cam;
  engine::DestroyImmediate(cam);
  EXPECT_EQ(AppUtil::CallSafeAreaChange.ListenerCount(), 1u);  // the panel's
  engine::Screen::safeArea = engine::Rect(0, 0, 1000, 1800);
  slow.RunFrames(11);
  // The height stays at 1900 although the safe area is now 1800, so the destroyed component no
  // longer refits its camera.
  ExpectRect(camera->pixelRect(), {0, 0, 1000, 1900});
}

TEST_F(SafeArea, RegistrationFailsWithoutItsPartsOrOutsideAScene) {
  GameObject* bare = GameObject::Create("Bare");
  auto* noCamera = bare->AddComponent<CameraSafeArea>();
  auto* noCanvas = bare->AddComponent<CanvasSafeArea>();
  EXPECT_FALSE(noCamera->IsRegistered());
  EXPECT_FALSE(noCanvas->IsRegistered());

  // This template does have a Camera, so a missing part cannot be the reason that registration
  // fails.
  engine::Json node = {{"name", "Tmpl"}, {"components", {{{"type", "Camera"}}, {{"type", "CameraSafeArea"}}}}};
  GameObject* tmpl = engine::Assets::BuildTemplateJson(node, "Tmpl");
  auto* inTemplate = tmpl->GetComponent<CameraSafeArea>();
  // With an argument the call asks for registration; without one, as on the next line, it reads
  // the state.
  inTemplate->IsRegistered(true);  // as the settings check would
  EXPECT_FALSE(inTemplate->IsRegistered());
  // Failed attempts must leave no listener behind, either from the bare object or from the
  // template.
  EXPECT_EQ(AppUtil::CallSafeAreaChange.ListenerCount(), 0u);
}

}  // namespace
