// A small scene wired like the game's: the composition root fills every injected field before
// the first start step (also in the level placed later), the first touch starts the run and
// moves the follow camera in, and the camera director chooses the live camera.
#include "GameTestScene.h"
#include "engine/Container.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "flow/GameManager.h"
#include "flow/MyInstaller.h"
#include "player/PlayerMovement.h"
#include "ui/CameraDepthMode.h"
#include "ui/CameraManager.h"

namespace {

using namespace Project::Zarnick;

// Records what its injected fields held when its start step ran.
class InjectProbe : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(InjectProbe, engine::MonoBehaviour)
  ENGINE_INJECT(_gameManager, _cameraManager)
  engine::Ref<GameManager> _gameManager;
  engine::Ref<CameraManager> _cameraManager;
  bool filledAtStart = false;
  void Start() override { filledAtStart = _gameManager && _cameraManager; }
};
ENGINE_REGISTER_TYPE(InjectProbe)

class SceneSpine : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::Screen::SetSize(540, 960);
    ASSERT_TRUE(engine::Assets::LoadScene("Spine"));
    ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
    host.Step();
    runner = engine::FindObjectOfType<PlayerMovement>();
    cameras = engine::FindObjectOfType<CameraManager>();
  }
  void TearDown() override {
    engine::Tweens::KillAll();
    engine::Input::Reset();
    GameTest::TearDown();
  }
  float FollowZ() { return cameras->PlayerFollow->GetFollowOffsetBody()->FollowOffset.z; }
  PlayerMovement* runner = nullptr;
  CameraManager* cameras = nullptr;
};

TEST_F(SceneSpine, InjectedFieldsAreFilledBeforeTheFirstStartStep) {
  EXPECT_EQ(runner->_cameraManager.get(), cameras);
  EXPECT_TRUE(runner->GetComponent<InjectProbe>()->filledAtStart);
  // The level placed at the manager's start step gets them too.
  GameManager::instance->NextLevel();
  auto* levelProbe = GameManager::instance->cLevel->GetComponentInChildren<InjectProbe>();
  ASSERT_NE(levelProbe, nullptr);
  host.Step();
  EXPECT_TRUE(levelProbe->filledAtStart);
}

TEST_F(SceneSpine, FirstTouchStartsTheRunAndMovesTheFollowCameraIn) {
  EXPECT_FLOAT_EQ(FollowZ(), -6.5f);
  engine::InputBackend::Tap({270, 400}, 2);
  host.Step();
  EXPECT_FALSE(runner->firstTouch);
  host.RunSeconds(0.25f);
  EXPECT_NEAR(FollowZ(), -6.0f, 0.05f);  // linear, about half-way
  host.RunSeconds(0.3f);
  EXPECT_FLOAT_EQ(FollowZ(), -5.5f);
  EXPECT_GT(runner->transform()->position().z, 2.0f);

  // Moving out and straight back in: the later tween wins.
  cameras->PlayerFollowCamera(false);
  host.RunSeconds(0.1f);
  cameras->PlayerFollowCamera(true);
  host.RunSeconds(0.6f);
  EXPECT_FLOAT_EQ(FollowZ(), -5.5f);
}

TEST_F(SceneSpine, CameraTransitionMakesExactlyOneCameraLive) {
  auto* brain = engine::CameraBrain::Active();
  ASSERT_NE(brain, nullptr);
  EXPECT_EQ(brain->ActiveVirtualCamera(), cameras->PlayerFollow.get());
  struct Case {
    CameraType type;
    engine::VirtualCamera* live;
  };
  for (Case c : {Case{CameraType::JackpotFollow, cameras->JackpotFollow}, Case{CameraType::JaackpotEnd, cameras->JackpotEndFocus},
                 Case{CameraType::PlayerFollow, cameras->PlayerFollow}}) {
    cameras->CameraTransition(c.type);
    host.Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), c.live) << static_cast<int>(c.type);
    for (engine::VirtualCamera* v : {cameras->PlayerFollow.get(), cameras->JackpotFollow.get(), cameras->JackpotEndFocus.get()})
      EXPECT_EQ(static_cast<int>(v->Priority), v == c.live ? 10 : 0);
  }
  // The same transition again changes nothing: no new blend starts.
  host.RunSeconds(1.5f);
  EXPECT_FALSE(brain->IsBlending());
  cameras->CameraTransition(CameraType::PlayerFollow);
  host.Step();
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(brain->ActiveVirtualCamera(), cameras->PlayerFollow.get());
}

TEST_F(SceneSpine, DepthModeGoesToTheCameraOnTheSameObject) {
  auto* depth = engine::FindObjectOfType<Quorvane::Utilities::CameraDepthMode>();
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->targetCamera.get(), depth->GetComponent<engine::Camera>());
  EXPECT_EQ(depth->targetCamera->depthTextureMode, engine::DepthTextureMode::Depth);
  // Without any camera nothing happens.
  auto* bare = engine::GameObject::Create("Bare")->AddComponent<Quorvane::Utilities::CameraDepthMode>();
  EXPECT_FALSE(bare->targetCamera);
}

}  // namespace
