// Every shipped level, played from its first touch to Continue by a pilot that only steers (the
// runner shoots by itself): it keeps clear of the walls that stay, steers in front of the
// gates worth having and away from the red ones, and aims at drums and collectables. Each level
// must end at a jackpot cube with the win panel, pay something, and hand over to the template
// that the level-index rule names, the tutorial skipped once the cycle comes round.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "GameTestScene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/ui/RectTransform.h"
#include "flow/ContentValidator.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"
#include "jackpot/Money.h"
#include "player/PlayerMovement.h"
#include "targets/CollectableParent.h"
#include "targets/Gate.h"
#include "targets/HexagonObstacle.h"
#include "targets/Obstacle.h"
#include "ui/UIManager.h"

namespace {

using namespace Project::Zarnick;

constexpr float kScreenW = 540.0f;
constexpr float kFingerY = 300.0f;

// Where the runner should be now: clear of walls first, then in front of what is worth shooting.
float PilotX(engine::GameObject* level, float x, float z, float lane, float rowZ) {
  auto cost = [&](float cx) {
    float c = std::abs(cx - x) * 0.5f;  // stay put when nothing matters
    if (z > rowZ - 12.0f) c += std::abs(cx) * 2.0f;  // down the middle of the jackpot row, through its money
    for (Obstacle* ob : level->GetComponentsInChildren<Obstacle>()) {
      if (ob->ObstacleType != ObstacleType::BackBounceObstacle) continue;
      const ColliderExtent s = ColliderExtentOf(ob->gameObject());
      if (s.zMax < z - 0.6f || s.zMin > z + 8.0f) continue;
      // The nearest wall counts most: past it there is time to steer round the next.
      if (cx + 0.55f > s.xMin && cx - 0.55f < s.xMax) c += 1000.0f * (1.0f - std::max(0.0f, s.zMin - z) / 9.0f);
    }
    float nearest = std::numeric_limits<float>::max();
    for (Gate* g : level->GetComponentsInChildren<Gate>()) {
      const float gz = g->transform()->position().z;
      if (gz < z || gz > z + 26.0f || !g->GetComponent<engine::Collider>()->enabled()) continue;
      const float gx = g->transform()->position().x;
      const bool inFront = std::abs(cx - gx) < 0.9f;
      if (g->IsLock) {
        if (inFront) c += 6.0f;
      } else if (g->type != GateType::SocketPower && g->gatePositiveOrNegativeType == GatePositiveOrNegative::Negative) {
        if (inFront) c += gz - z < 9.0f ? 60.0f : 4.0f;  // far off it can still be shot green
      } else if (gz < nearest) {
        nearest = gz;
        if (!inFront) c += 20.0f;
      }
    }
    for (HexagonObstacle* d : level->GetComponentsInChildren<HexagonObstacle>()) {
      const glm::vec3 p = d->transform()->position();
      if (p.z > z + 1.0f && p.z < z + 18.0f && std::abs(cx - p.x) > 0.4f) c += 3.0f;
    }
    for (CollectableParent* p : level->GetComponentsInChildren<CollectableParent>()) {
      const glm::vec3 q = p->transform()->position();
      if (!p->bandMoveActive && q.z > z + 1.0f && q.z < z + 14.0f && std::abs(cx - q.x) > 0.4f) c += 2.0f;
    }
    for (Money* m : level->GetComponentsInChildren<Money>()) {
      const glm::vec3 q = m->transform()->position();
      if (q.z > z && q.z < z + 8.0f && std::abs(cx - q.x) > 0.45f) c += 1.0f;
    }
    return c;
  };
  float best = x, bestCost = cost(x);
  for (float cx = -lane; cx <= lane + 1e-3f; cx += 0.1f) {
    const float k = cost(cx);
    if (k < bestCost - 1e-4f) {
      bestCost = k;
      best = cx;
    }
  }
  return best;
}

class LevelPlaythrough : public gametest::RealAssetsTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelPlaythrough, APilotThatOnlySteersFinishesTheLevel) {
  const int index = GetParam();
  // Template 0 plays only as the tutorial on a first run; the others come from saved progress.
  std::ofstream(SaveFile("GameData")) << R"({"useTutorial": )" << (index == 0 ? "true" : "false")
                                      << R"(, "UseVibrate": false, "UseSound": false, "playerLevel": )" << index
                                      << R"(, "currency": 0, "jackpotStageIndex": 0})";
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  auto* levels = engine::Assets::Get<LevelData>("LevelData");
  const int count = static_cast<int>(levels->levelTemplates.size());
  ASSERT_EQ(count, 11) << "the list changed: the cases below must cover every template";
  const std::string name = levels->levelTemplates[static_cast<size_t>(index)]->gameObject()->name;
  ASSERT_EQ(GameManager::instance->cLevel->gameObject()->name, name + "(Clone)");

  engine::GameObject* level = GameManager::instance->cLevel->gameObject();
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  auto* ui = engine::FindObjectOfType<UIManager>();
  auto* row = level->GetComponentInChildren<Jackpot>();
  auto* data = engine::Assets::Get<GameData>("GameData");
  ASSERT_TRUE(runner && ui && row && data);
  const float rowZ = row->transform()->position().z;

  host.RunSeconds(0.3f);
  float finger = kScreenW * 0.5f;
  engine::InputBackend::Press(0, {finger, kFingerY});
  bool stopped = false;
  int frames = 0;
  for (; frames < 60 * 120 && !stopped; ++frames) {
    host.Step();
    const glm::vec3 p = runner->transform()->position();
    if (p.z > rowZ - 2.5f && runner->speed == 0.0f && !runner->canControl) {
      stopped = true;
      break;
    }
    if (!runner->canControl) continue;
    const float want = PilotX(level, p.x, p.z, runner->DefaultXMin, rowZ);
    const float px = std::clamp((want - p.x) / runner->defaultSensivity * kScreenW, -30.0f, 30.0f);
    if (std::abs(px) < 0.5f) continue;
    if (finger + px < 10.0f || finger + px > kScreenW - 10.0f) {
      // Out of screen: lift the finger and put it down in the middle (a press only sets the origin).
      engine::InputBackend::Release(0, {finger, kFingerY});
      finger = kScreenW * 0.5f;
      engine::InputBackend::Press(0, {finger, kFingerY}, 1);
      continue;
    }
    finger += px;
    engine::InputBackend::MoveTo({finger, kFingerY});
  }
  engine::InputBackend::Release(0, {finger, kFingerY});
  ASSERT_TRUE(stopped) << name << ": the runner stands at z " << runner->transform()->position().z << " after " << frames / 60
                       << " s, the jackpot row is at " << rowZ;
  // The cube it stands at (a press still in flight may break that one afterwards).
  const JackpotCube* reached = nullptr;
  const float runnerZ = runner->transform()->position().z;
  for (const auto& cube : row->JackpotCubes) {
    const float d = cube->transform()->position().z - runnerZ;
    if (d > 0 && (!reached || d < reached->transform()->position().z - runnerZ)) reached = cube;
  }
  ASSERT_NE(reached, nullptr);
  EXPECT_LT(reached->transform()->position().z - runnerZ, 2.5f);
  host.RunSeconds(3.3f);
  ASSERT_TRUE(ui->winPanel->gameObject()->activeSelf()) << name;
  const int earned = GameManager::instance->cLevel->currency;
  EXPECT_GT(earned, 0) << name << ": a level pays something";
  std::printf("[ level    ] %-14s %5.1f s, reached cube %d, earned %d\n", name.c_str(), static_cast<float>(frames) / 60.0f,
              reached->Index, earned);

  const engine::Rect r = ui->ContinueButton->GetComponent<engine::RectTransform>()->WorldRect();
  engine::InputBackend::Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, 1);
  host.RunFrames(3);
  // The level index rule: the next counter mod the count; template 0 is skipped once played.
  int next = index + 1;
  if (next % count == 0) ++next;
  EXPECT_EQ(data->playerLevel, next);
  EXPECT_EQ(GameManager::instance->cLevel->gameObject()->name,
            levels->levelTemplates[static_cast<size_t>(next % count)]->gameObject()->name + "(Clone)");
}

// One case per template of the shipped list.
INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlaythrough, ::testing::Range(0, 11));

}  // namespace
