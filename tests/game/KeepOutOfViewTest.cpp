// Signs over the road never fill the view: their share of the view is measured as the camera
// sees it, and in the real scene the middle gate's slider and the jackpot banner fade out as
// the camera comes close, after being seen at full strength from afar.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include "GameTestScene.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "flow/GameManager.h"
#include "jackpot/Jackpot.h"
#include "player/PlayerMovement.h"
#include "ui/KeepOutOfView.h"

namespace {

using namespace Project::Zarnick;

class ViewCover : public gametest::RealAssetsTest {};

TEST_F(ViewCover, TheShareOfTheViewASignCoversIsWhatTheCameraSees) {
  auto* go = engine::GameObject::Create("Camera");
  auto* camera = go->AddComponent<engine::Camera>();
  camera->fieldOfView = 60.0f;
  const float tan30 = std::tan(glm::radians(30.0f));
  const float aspect = 540.0f / 960.0f;
  const glm::vec3 right(1, 0, 0), up(0, 1, 0);
  struct Case {
    const char* what;
    glm::vec3 centre;
    float expected;
  };
  // A 1 x 0.5 sign: ahead at 4 (its share is its area over the view's at that depth), ahead at
  // 20 off to the side (half of it out of view), wider than the view close by, and behind it.
  const float at4 = (1.0f * 0.5f) / ((2.0f * 4.0f * tan30 * aspect) * (2.0f * 4.0f * tan30));
  const float viewWidthAt20 = 2.0f * 20.0f * tan30 * aspect;
  const float half20 = 0.5f * (1.0f * 0.5f) / (viewWidthAt20 * (2.0f * 20.0f * tan30));
  const Case cases[] = {
      {"ahead", {0, 0, 4}, at4},
      {"half out of view", {viewWidthAt20 * 0.5f, 0, 20}, half20},
      {"wider than the view", {0, 0, 0.5f}, 0.5f / (2.0f * 0.5f * tan30)},
      {"behind", {0, 0, -3}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(KeepOutOfView::Coverage(*camera, c.centre, right, up, {1.0f, 0.5f}), c.expected, 1e-3f);
  }
  // Lying along the road from behind the camera to ahead of it: as close as a sign gets.
  EXPECT_EQ(KeepOutOfView::Coverage(*camera, {0, -0.3f, 0.5f}, right, glm::vec3(0, 0, 1), {1.0f, 2.0f}), 1.0f);
  // Turned edge-on to the camera, a sign covers next to nothing.
  EXPECT_LT(KeepOutOfView::Coverage(*camera, {0, 0, 4}, glm::vec3(0, 0, 1), up, {1.0f, 0.5f}), 0.01f);
}

TEST_F(ViewCover, TheMiddleGateAndTheJackpotBannerFadeBeforeTheyFillTheView) {
  // The second level: its middle area, then the jackpot row; the runner runs straight on.
  std::ofstream(SaveFile("GameData"))
      << R"({"useTutorial": false, "UseVibrate": false, "UseSound": false, "playerLevel": 1, "currency": 0, "jackpotStageIndex": 0})";
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  ASSERT_NE(runner, nullptr);
  const auto signs = GameManager::instance->cLevel->GetComponentsInChildren<KeepOutOfView>();
  ASSERT_EQ(signs.size(), 2u) << "the middle gate's slider and the jackpot banner";
  const auto* row = GameManager::instance->cLevel->GetComponentInChildren<Jackpot>();
  ASSERT_NE(row, nullptr);

  engine::InputBackend::Press(0, {270, 300});
  struct Seen {
    float fullFrom = 0.0f;  // the largest share of the view seen at full strength
    float mostShown = 0.0f;  // the largest share of the view covered while drawn at all
    bool faded = false;
  };
  std::map<const KeepOutOfView*, Seen> seen;
  const float rowZ = row->transform()->position().z;
  for (int f = 0; f < 60 * 60; ++f) {
    host.Step();
    const glm::vec3 p = runner->transform()->position();
    if (p.z > rowZ - 2.5f && runner->speed == 0.0f && !runner->canControl) break;  // at the row's first cube
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    for (const KeepOutOfView* s : signs) {
      const engine::Transform* t = s->transform();
      const float cover = KeepOutOfView::Coverage(*camera, t->position(), t->right(), t->up(), s->Size);
      Seen& e = seen[s];
      const float drawn = engine::CanvasGroup::GroupAlpha(s->gameObject());
      if (drawn >= 1.0f) e.fullFrom = std::max(e.fullFrom, cover);
      if (drawn > 0.0f) e.mostShown = std::max(e.mostShown, cover);
      if (drawn < 1.0f) e.faded = true;
    }
  }
  EXPECT_GT(runner->transform()->position().z, rowZ - 2.5f) << "the run reached the row";
  for (const KeepOutOfView* s : signs) {
    SCOPED_TRACE(s->gameObject()->name);
    const Seen& e = seen[s];
    EXPECT_TRUE(e.faded) << "the camera came close enough to fade it";
    EXPECT_GT(e.fullFrom, 0.6f * s->FadeFrom) << "it was read at full strength from afar";
    // One frame of lag at most: the camera moves after the sign looked.
    EXPECT_LE(e.mostShown, s->FadeTo + 0.03f) << "drawn while it covered that much of the view";
  }
}

}  // namespace
