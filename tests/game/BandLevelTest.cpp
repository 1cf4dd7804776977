// The level with collectables, the band, plain obstacles, saws and drums, as the game loads
// it: the content wires up without errors, and a run fills collectables that hop onto the
// band, ride it to the stop under the middle gate and unload into it, while the drums take
// presses.
#include <fstream>

#include "GameTestScene.h"
#include "flow/GameManager.h"
#include "targets/Collectable.h"
#include "targets/CollectableParent.h"
#include "targets/CollectableSocket.h"
#include "targets/GateSockets.h"
#include "targets/HexagonObstacle.h"
#include "targets/MiddleAreaGate.h"
#include "targets/Obstacle.h"
#include "targets/ObstacleSaw.h"

namespace {

using namespace Project::Zarnick;

class BandLevel : public gametest::RealAssetsTest {
 protected:
  void SetUp() override {
    RealAssetsTest::SetUp();
    std::ofstream(SaveFile("GameData")) << R"({"useTutorial": false, "playerLevel": 3})";
  }
  template <class T>
  static std::vector<T*> All() {
    std::vector<T*> out;
    for (const auto& go : engine::SceneManager::Active().objects())
      for (T* c : go->GetComponents<T>()) out.push_back(c);
    return out;
  }
};

TEST_F(BandLevel, CollectablesRideTheBandToItsStopAndTheDrumsTakePresses) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  ASSERT_TRUE(GameManager::instance && GameManager::instance->cLevel);
  ASSERT_EQ(GameManager::instance->cLevel->gameObject()->name, "Level_Collect(Clone)");

  const auto placements = All<CollectableParent>();
  ASSERT_EQ(placements.size(), 3u);
  EXPECT_EQ(placements[1]->ActiveCollectable->CollectableSockets.size(), 3u);
  for (auto* p : placements) EXPECT_TRUE(p->ActiveCollectable && p->ActiveCollectable->gameObject()->activeSelf());
  const auto drums = All<HexagonObstacle>();
  ASSERT_EQ(drums.size(), 3u);
  for (auto* d : drums) {
    ASSERT_EQ(d->HexFaceList.size(), 6u);
    for (const auto& face : d->HexFaceList) EXPECT_EQ(face->HealthText->text, std::to_string(d->Health));
  }
  EXPECT_EQ(All<Obstacle>().size(), 8u);  // two zones, a wall, the mounts of two saws, the bumpers of three drums
  EXPECT_EQ(All<ObstacleSaw>().size(), 2u);

  engine::InputBackend::Tap({270, 300}, 1);
  // The runner's buttons, flying at the height of its row, settle in the collectables ahead.
  auto seated = [&] {
    int n = 0;
    for (auto* p : placements)
      if (Collectable* c = p->ActiveCollectable)
        for (const auto& socket : c->CollectableSockets)
          if (socket && socket->ButtonBullet) ++n;
    return n;
  };
  const int64_t start = engine::Time::frameCount;
  ASSERT_TRUE(host.RunUntil([&] { return seated() > 0; }, 60 * 3)) << "a shot button settles in a collectable";
  host.RunFrames(60 * 7 - static_cast<int>(engine::Time::frameCount - start));
  int stopped = 0;
  for (auto* p : placements) {
    Collectable* c = p->ActiveCollectable;
    if (!c || c->OnBandStop) {  // gone after unloading, or stopped
      ++stopped;
      EXPECT_FALSE(p->bandMoveActive);
    }
    EXPECT_NEAR(p->transform()->position().x, p->XPos, 1e-3f);  // every one hopped onto the band
  }
  EXPECT_EQ(stopped, 3);
  // What they carried went up into the middle gate.
  auto* gate = engine::FindObjectOfType<MiddleAreaGate>();
  ASSERT_NE(gate, nullptr);
  int inGate = 0;
  for (const auto& s : gate->GateSockets->Sockets)
    if (s->buttonBullet && s->buttonBullet->ButtonBulletOnGateSocket->_parentMiddleAreaGate.get() == gate) ++inGate;
  EXPECT_GE(inGate, 1);
  int pressed = 0;
  for (auto* d : drums)
    if (d->explosion || d->Health < (d->name == "Drum_A" ? 12 : 20)) ++pressed;
  EXPECT_GE(pressed, 1);
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
}

}  // namespace
