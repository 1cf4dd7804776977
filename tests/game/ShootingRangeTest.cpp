// The game's own shooting content: the runner's rows fill at level start with the saved
// values, and after the first touch its buttons fly, claim the target's sockets, sit there
// being pressed, and the rows stay full.
#include "GameTestScene.h"
#include "engine/audio/AudioBackend.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketParent.h"
#include "player/PlayerSpawner.h"
#include "targets/ButtonCustomize.h"
#include "targets/Gate.h"
#include "targets/GateSockets.h"

namespace {

using namespace Project::Zarnick;

class ShootingRange : public gametest::RealAssetsTest {
 protected:
};

TEST_F(ShootingRange, TheRunnersButtonsFillTheTargetAndTheRowsStayFull) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  auto* spawner = engine::FindObjectOfType<PlayerSpawner>();
  ASSERT_NE(spawner, nullptr);
  PlayerSocketParent* row = spawner->MainPlayerSocketParent;
  ASSERT_EQ(row->Sockets.size(), 4u);
  for (const auto& s : row->Sockets) {
    ASSERT_TRUE(s->buttonBullet);
    EXPECT_EQ(s->buttonBullet->ButtonBulletCustomize->ButtonValue, 1);  // first-run saved values
    EXPECT_EQ(s->buttonBullet->ButtonBulletCustomize->ButtonValueText->text, "1");
  }
  EXPECT_FALSE(spawner->NumberShootStart);

  engine::InputBackend::Tap({270, 300}, 1);
  host.Step();
  EXPECT_TRUE(spawner->NumberShootStart);
  // Stand and shoot: running through the target would take it as a gate and hide it.
  engine::FindObjectOfType<PlayerMovement>()->speed = 0.0f;
  host.RunSeconds(4.0f);

  auto* target = engine::FindObjectOfType<GateSockets>();
  ASSERT_NE(target, nullptr);
  int seated = 0;
  for (const auto& s : target->Sockets)
    if (s->buttonBullet) {
      ++seated;
      EXPECT_EQ(s->buttonBullet->transform()->parent(), s->transform());
    }
  EXPECT_EQ(seated, 3);
  EXPECT_GT(target->GetComponent<Gate>()->Amount, 0.0f);  // its hands press them
  for (const auto& s : row->Sockets) EXPECT_TRUE(s->buttonBullet);
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
}

}  // namespace
