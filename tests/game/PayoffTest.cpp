// The end of a run: the coins of the jackpot row all reach the counter, the end hand comes to
// where the run stopped, the earnings count up on the win panel; and the game pauses while its
// window is away.
#include "GameTestScene.h"
#include "ManagerPool.h"
#include "QuorApp.h"
#include "engine/Application.h"
#include "engine/AudioListener.h"
#include "engine/Time.h"
#include "flow/GameBoot.h"
#include "flow/GameManager.h"
#include "flow/LevelEntity.h"
#include "flow/Signals.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"
#include "jackpot/LevelEndAnim.h"
#include "jackpot/Money.h"
#include "ui/EarnedCountUp.h"
#include "ui/JackpotPayoff.h"
#include "ui/PauseOnFocusLoss.h"

namespace {

using namespace Project::Zarnick;

class Payoff : public gametest::RealAssetsTest {
 protected:
  void Load() {
    ASSERT_TRUE(engine::Assets::LoadScene("Main"));
    host.RunFrames(3);
    level = GameManager::instance->cLevel.get();
    jackpot = level->GetComponentInChildren<Jackpot>(true);
    ASSERT_NE(jackpot, nullptr);
  }
  LevelEntity* level = nullptr;
  Jackpot* jackpot = nullptr;
};

TEST(EarnedCountUpShown, CountsFromZeroAndEndsOnTheAmount) {
  EXPECT_EQ(EarnedCountUp::Shown(120, 0.0f, 1.0f), 0);
  const long long mid = EarnedCountUp::Shown(120, 0.5f, 1.0f);
  EXPECT_GT(mid, 60);  // eased out: more than half at half time
  EXPECT_LT(mid, 120);
  EXPECT_EQ(EarnedCountUp::Shown(120, 1.0f, 1.0f), 120);
  EXPECT_EQ(EarnedCountUp::Shown(120, 3.0f, 1.0f), 120);
  EXPECT_EQ(EarnedCountUp::Shown(7, 0.2f, 0.0f), 7);  // no time to count: at once
}

TEST_F(Payoff, CoinsOfTheRowAreCollectedOnceTheyLandAndTheHandComesToTheStop) {
  Load();
  JackpotCube* stop = jackpot->JackpotCubes.at(1).get();
  // A coin lying by the row, one still hopping, and one left far back on the road.
  auto drop = [&](glm::vec3 at, bool landed) {
    Money* m = Stellkit::ManagerPool::Spawn(stop->MoneyObj.get());
    m->transform()->SetPosition(at);
    m->gameObject()->SetActive(true);
    m->Amount = 25;
    m->_collider->SetEnabled(landed);
    return m;
  };
  const glm::vec3 row = jackpot->JackpotCubes.at(0)->transform()->position();
  Money* lying = drop(row + glm::vec3(1, 0, 0.5f), true);
  Money* hopping = drop(row + glm::vec3(-1, 0, 1), false);
  Money* back = drop(glm::vec3(0, 0, 5), true);
  const int currency = GameManager::instance->gameData->currency;

  Signals::GameSignal::OnLevelDone_AllClickAnimStop().Raise();
  Signals::GameSignal::OnSetTriggerJackpotHandIndex().Raise(stop->transform(), stop->Index);
  host.Step();
  EXPECT_FALSE(lying->gameObject()->activeInHierarchy());
  EXPECT_TRUE(hopping->gameObject()->activeInHierarchy()) << "not before it lands";
  hopping->_collider->SetEnabled(true);
  host.Step();
  EXPECT_FALSE(hopping->gameObject()->activeInHierarchy());
  EXPECT_TRUE(back->gameObject()->activeInHierarchy()) << "coins left on the road are not the row's";
  host.RunSeconds(2.0f);  // the pops fly to the counter
  EXPECT_EQ(GameManager::instance->gameData->currency, currency + 50);

  auto* hand = level->GetComponentInChildren<LevelEndAnim>(true);
  ASSERT_NE(hand, nullptr);
  EXPECT_NEAR(hand->transform()->position().z, stop->transform()->position().z, 2.0f) << "beside the stopping cube";

  // The win panel counts the earnings up.
  auto* count = engine::FindObjectOfType<EarnedCountUp>();
  ASSERT_NE(count, nullptr);
  level->currency = 90;
  Signals::GameSignal::StopOnFinish().Raise();
  host.Step();
  EXPECT_TRUE(count->counting());
  EXPECT_LT(std::stoll(count->winCurrencyText->text), 90);
  host.RunSeconds(1.5f);
  EXPECT_FALSE(count->counting());
  EXPECT_EQ(count->winCurrencyText->text, "90");
  back->LevelEndMoneyReturnPool();
}

// The hand that comes to the stop is the level's own: not another hand in the scene outside the
// level, and of two hands in the level the first in its tree, whichever was made first.
TEST_F(Payoff, TheLevelsOwnEndHandComesToTheStop) {
  struct Case {
    const char* what;
    bool extraInLevel, extraFirst;
  };
  const Case cases[] = {
      {"another hand outside the level", false, false},
      {"a second hand, made later, first in the level's tree", true, true},
      {"a second hand, made later, last in the level's tree", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load();
    auto* own = level->GetComponentInChildren<LevelEndAnim>(true);
    ASSERT_NE(own, nullptr);
    engine::GameObject* extraGo = engine::GameObject::Create("ExtraHand", c.extraInLevel ? level->transform() : nullptr);
    if (c.extraFirst) extraGo->transform()->SetAsFirstSibling();
    auto* extra = extraGo->AddComponent<LevelEndAnim>();
    extraGo->transform()->SetPosition({40, 0, -40});
    LevelEndAnim* moves = c.extraFirst ? extra : own;
    LevelEndAnim* stays = c.extraFirst ? own : extra;
    const glm::vec3 stayed = stays->transform()->position();
    JackpotCube* stop = jackpot->JackpotCubes.at(1).get();
    Signals::GameSignal::OnSetTriggerJackpotHandIndex().Raise(stop->transform(), stop->Index);
    host.Step();
    EXPECT_NEAR(moves->transform()->position().z, stop->transform()->position().z, 2.0f);
    EXPECT_EQ(stays->transform()->position(), stayed);
  }
}

TEST_F(Payoff, HiddenOrUnfocusedPausesThroughTheLibraryAndResumesWhenBothEnd) {
  std::string error;
  ASSERT_TRUE(BootGame({.headless = true, .firstScene = "Main"}, error)) << error;
  host.RunFrames(3);
  ASSERT_NE(engine::FindObjectOfType<PauseOnFocusLoss>(), nullptr);
  ASSERT_NE(Quorvane::QuorApp::Instance(), nullptr);
  engine::Time::timeScale = 1.0f;
  engine::AudioListener::volume = 0.8f;
  engine::Application::pauseChanged().Dispatch(true);  // minimised
  host.RunFrames(3);
  EXPECT_EQ(engine::Time::timeScale, 0.0f);
  EXPECT_EQ(engine::AudioListener::volume, 0.0f);
  engine::Application::focusChanged().Dispatch(false);
  engine::Application::pauseChanged().Dispatch(false);  // restored, but not focused yet
  host.RunFrames(3);
  EXPECT_EQ(engine::Time::timeScale, 0.0f);
  engine::Application::focusChanged().Dispatch(true);
  host.RunFrames(3);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume, 0.8f);
  engine::AudioListener::volume = 1.0f;
  ShutdownGame();
}

}  // namespace
