// The game's own gate content: a level with gates and the middle area, played from the first
// touch with the runner going straight ahead.
#include <fstream>

#include "GameTestScene.h"
#include "engine/audio/AudioBackend.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "flow/GameManager.h"
#include "player/PlayerSocketParent.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerUpgrade.h"
#include "player/Socket.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/Gate.h"
#include "targets/GateSlider.h"
#include "targets/GateSockets.h"
#include "targets/MiddleAreaGate.h"

namespace {

using namespace Project::Zarnick;

class GateCourse : public gametest::RealAssetsTest {
 protected:
  // Saved progress past the tutorial, so that the scene opens on the second template.
  void SaveProgress(int playerLevel) {
    std::ofstream(SaveFile("GameData")) << R"({"useTutorial": false, "UseVibrate": false, "UseSound": false, "playerLevel": )"
                                        << playerLevel << R"(, "currency": 0, "jackpotStageIndex": 0})";
  }
  Gate* GateNamed(const char* holder) {
    auto* go = engine::GameObject::Find(holder);
    return go ? go->GetComponentInChildren<Gate>(true) : nullptr;
  }
};

TEST_F(GateCourse, ShotRedGateTurnsGreenGatesChangeTheRateAndTheMiddleGateAddsSockets) {
  SaveProgress(1);
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  ASSERT_EQ(GameManager::instance->cLevel->gameObject()->name, "Level_1(Clone)");
  auto* spawner = engine::FindObjectOfType<PlayerSpawner>();
  auto* upgrade = engine::FindObjectOfType<PlayerUpgrade>();
  EXPECT_FLOAT_EQ(spawner->shooterFreq, upgrade->defaultRate);
  Gate* red = GateNamed("RedRate");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->AmountText->text, "-4");
  EXPECT_TRUE(red->RedGateObj->activeSelf());

  engine::InputBackend::Tap({270, 300}, 1);
  auto* runner = engine::GameObject::FindWithTag("Player")->transform();
  ASSERT_TRUE(host.RunUntil([&] { return runner->position().z > 20; }, 60 * 10));
  // The pair at z 14: the fire-rate gate on the left came first and took its amount, grown by
  // the buttons pressed in it; the holder went with it.
  EXPECT_LT(spawner->shooterFreq, upgrade->defaultRate);
  EXPECT_FALSE(engine::GameObject::Find("RateOrRange"));

  ASSERT_TRUE(host.RunUntil([&] { return runner->position().z > 29.5; }, 60 * 10));
  EXPECT_EQ(red->gatePositiveOrNegativeType, GatePositiveOrNegative::Positive);
  EXPECT_TRUE(red->GreenGateObj->activeSelf());
  EXPECT_FALSE(red->RedGateObj->activeSelf());
  EXPECT_EQ(red->AmountText->text.front(), '+');

  // The runner's own buttons fill the middle gate (this level has no collectables): they jump
  // into its sockets, and their presses add to its slider.
  auto* middle = engine::FindObjectOfType<MiddleAreaGate>(true);
  ASSERT_NE(middle, nullptr);
  auto seatedInMiddle = [&] {
    int n = 0;
    for (const auto& socket : middle->GateSockets->Sockets)
      if (socket && socket->buttonBullet && socket->buttonBullet->ButtonBulletOnGateSocket->_parentMiddleAreaGate.get() == middle)
        ++n;
    return n;
  };
  ASSERT_TRUE(host.RunUntil([&] { return seatedInMiddle() > 0; }, 60 * 20)) << "a shot button seats in the middle gate";
  ASSERT_TRUE(host.RunUntil([&] { return middle->GateSlider->_totalValue > 0 || middle->GateSlider->index > 0; }, 60 * 3))
      << "its presses fill the slider";

  // The middle gate's first stage gives one socket to the second row; the runner goes on.
  PlayerSocketParent* second = spawner->SecondPlayerSocketParent;
  ASSERT_TRUE(host.RunUntil([&] { return runner->position().z > 50; }, 60 * 20));
  EXPECT_TRUE(second->gameObject()->activeSelf());
  EXPECT_EQ(second->Sockets.size(), 1u);
  EXPECT_FALSE(middle->Canvas->activeSelf());  // closed at the area's end
  ASSERT_TRUE(middle->GateMeshRenderer);
  EXPECT_EQ(middle->GateMeshRenderer->sharedMaterial()->GetFloat("_Float1"), 0.0f) << "its closed look";
  EXPECT_TRUE(spawner->NumberShootStart);
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
}

}  // namespace
