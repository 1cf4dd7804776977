// A drum on the road in the real scene: the runner that runs into it is thrown back, with the
// shake, flash, rumble and sound of any obstacle, before its body reaches the drum's faces;
// one that passes beside it, or comes after the drum burst, runs on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <glm/geometric.hpp>

#include "GameTestScene.h"
#include "engine/audio/AudioBackend.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "flow/GameManager.h"
#include "flow/LevelEntity.h"
#include "player/PlayerMovement.h"
#include "player/Socket.h"
#include "targets/HexObsFace.h"
#include "targets/HexagonObstacle.h"
#include "ui/GameSounds.h"

namespace {

using namespace Project::Zarnick;

constexpr float kBodyRadius = 0.4f;  // the runner's capsule (scale 0.8 of a unit capsule)

class DrumContact : public gametest::RealAssetsTest {
 protected:
  void SetUp() override {
    RealAssetsTest::SetUp();
    engine::Haptics::SetBackend(nullptr);
  }
  void TearDown() override {
    engine::Haptics::SetBackend(nullptr);
    RealAssetsTest::TearDown();
  }

  // The second level (no obstacle before its first gates), a real drum from its template put
  // `ahead` in front of the runner at `x`, its health out of reach of the runner's shots.
  void Load(float x, float ahead) {
    std::ofstream(SaveFile("GameData"))
        << R"({"useTutorial": false, "UseVibrate": true, "UseSound": true, "playerLevel": 2, "currency": 0, "jackpotStageIndex": 0})";
    ASSERT_TRUE(engine::Assets::LoadScene("Main"));
    host.Step();
    ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
    runner = engine::FindObjectOfType<PlayerMovement>();
    ASSERT_NE(runner, nullptr);
    engine::GameObject* original = engine::Assets::LoadTemplate("HexagonObstacleOnStand");
    ASSERT_NE(original, nullptr);
    engine::GameObject* copy = engine::Instantiate(original);
    copy->transform()->SetParent(GameManager::instance->cLevel->transform(), false);
    copy->transform()->SetPosition({x, 1.1f, runner->transform()->position().z + ahead});
    drum = copy->GetComponent<HexagonObstacle>();
    ASSERT_NE(drum, nullptr);
    drum->Health = 1000000;
    copy->SetActive(true);
    host.RunFrames(20);
  }

  void Start() {
    engine::InputBackend::Press(0, {270, 300});
    host.Step();
    ASSERT_FALSE(runner->firstTouch);
  }

  // How far the runner's body keeps from the drum's faces: the largest distance of its centre
  // from the faces' planes, less its radius. Negative once the body cuts into the drum.
  float Clearance() const {
    const glm::vec3 c = drum->transform()->position();
    const glm::vec3 r = runner->transform()->position();
    const glm::vec2 q(r.x - c.x, r.z - c.z);
    float outside = -1e9f;
    for (const auto& face : drum->HexFaceList) {
      const engine::Transform* plate = face->transform()->Find("Plate");
      const glm::vec3 p = plate->position();
      const glm::vec2 out(p.x - c.x, p.z - c.z);
      const float apothem = glm::length(out) + 0.5f * plate->lossyScale().z;
      outside = std::max(outside, glm::dot(q, glm::normalize(out)) - apothem);
    }
    return outside - kBodyRadius;
  }

  struct Run {
    int bounces = 0;
    float closest = 1e9f;
    bool passed = false;
  };
  Run RunFor(float seconds) {
    Run run;
    float last = runner->speed;
    for (int f = 0; f < static_cast<int>(seconds * 60.0f); ++f) {
      host.Step();
      if (runner->speed < 0.0f && last >= 0.0f) ++run.bounces;
      last = runner->speed;
      if (drum->gameObject()->activeInHierarchy()) run.closest = std::min(run.closest, Clearance());
      if (runner->transform()->position().z > drum->transform()->position().z + 2.0f) run.passed = true;
    }
    return run;
  }

  PlayerMovement* runner = nullptr;
  HexagonObstacle* drum = nullptr;
};

TEST_F(DrumContact, RunningIntoADrumThrowsTheRunnerBackBeforeItReachesTheFaces) {
  struct Case {
    float x;
    bool bounces;
  };
  // Head on, half across, and beside it along the edge of the lane.
  const Case cases[] = {{0.0f, true}, {1.2f, true}, {-2.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Load(c.x, 8.0f);
    Start();
    auto* haptics = engine::Haptics::headless();
    ASSERT_NE(haptics, nullptr);
    GameSounds* sounds = GameSounds::Instance.get();
    ASSERT_NE(sounds, nullptr);
    const int heavy = haptics->Count(engine::HapticPreset::Heavy);
    const int hits = engine::Audio::headless()->PlayCount(sounds->HitClip->name);
    const Run run = RunFor(3.0f);
    std::printf("[ drum     ] x %5.2f: %d bounces, closest %.3f\n", c.x, run.bounces, run.closest);
    EXPECT_GE(run.closest, 0.0f) << "the runner's body cut into the drum";
    if (c.bounces) {
      int seated = 0;
      for (const auto& face : drum->HexFaceList)
        for (const auto& socket : face->Sockets) seated += socket->buttonBullet ? 1 : 0;
      EXPECT_GT(seated, 0) << "the runner's shots pass the bumper and seat in the drum";
      EXPECT_GE(run.bounces, 1);
      EXPECT_FALSE(run.passed) << "an intact drum is not run through";
      EXPECT_GE(haptics->Count(engine::HapticPreset::Heavy), heavy + run.bounces) << "every bounce rumbles";
      EXPECT_GE(engine::Audio::headless()->PlayCount(sounds->HitClip->name), hits + 1);
    } else {
      EXPECT_EQ(run.bounces, 0);
      EXPECT_TRUE(run.passed);
    }
    engine::InputBackend::Release(0, {270, 300});
    host.Step();
  }
}

TEST_F(DrumContact, ABurstDrumLetsTheRunnerThrough) {
  Load(0.0f, 8.0f);
  Start();
  drum->Damage(drum->Health);  // broken before the runner gets there
  ASSERT_FALSE(drum->gameObject()->activeSelf());
  const Run run = RunFor(2.0f);
  EXPECT_EQ(run.bounces, 0);
  EXPECT_TRUE(run.passed);
}

}  // namespace
