// The HUD and the win panel of the main scene: texts, the three interface states, the win
// panel's fade with its Continue button, and the step to the next level. Clicks go through the
// pointer and the interface hit test, as a player's would.
#include <fstream>

#include "GameTestScene.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameManager.h"
#include "flow/Signals.h"
#include "jackpot/Money.h"
#include "jackpot/MoneyFlow.h"
#include "ui/UIManager.h"

namespace {

using namespace Project::Zarnick;

class Hud : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::EventSystem::Reset();
    engine::Screen::SetSize(540, 960);
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
  }
  void TearDown() override {
    Signals::GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().RemoveListener(static_cast<void*>(&successes), &Count);
    engine::Tweens::KillAll();
    engine::EventSystem::Reset();
    engine::Input::Reset();
    GameTest::TearDown();
  }
  static void Count(void* n) { ++*static_cast<int*>(n); }
  void SaveProgress(int playerLevel, int currency) {
    std::ofstream(SaveFile("GameData")) << "{\"useTutorial\": false, \"UseVibrate\": true, \"UseSound\": true, \"playerLevel\": "
                                        << playerLevel << ", \"currency\": " << currency << ", \"jackpotStageIndex\": 0}";
  }
  void Load() {
    ASSERT_TRUE(engine::Assets::LoadScene("Main"));
    host.RunFrames(2);
    ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
    ui = engine::FindObjectOfType<UIManager>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->_gameManager) << "injected";
    ASSERT_TRUE(ui->_cameraManager) << "injected";
    ASSERT_TRUE(MoneyFlow::instance);
    ASSERT_EQ(MoneyFlow::instance->uiManager.get(), ui) << "injected";
    Signals::GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().AddListener(static_cast<void*>(&successes), &Count);
  }
  static glm::vec2 CentreOf(const engine::Component* c) {
    engine::Canvas::ForceUpdateCanvases();
    return c->GetComponent<engine::RectTransform>()->WorldRect().center();
  }
  void Click(const engine::Component* c) {
    engine::InputBackend::Tap(CentreOf(c), 1);
    host.RunFrames(2);
  }
  bool Shown(const engine::GameObject* go) const { return go->activeInHierarchy(); }
  // Which of fire rate, power, range, income are on screen.
  std::string Offered() const {
    std::string s;
    if (Shown(ui->fireRateButton)) s += "fireRate ";
    if (Shown(ui->powerButton)) s += "power ";
    if (Shown(ui->rangeButton)) s += "range ";
    if (Shown(ui->incomeButton)) s += "income ";
    return s;
  }

  UIManager* ui = nullptr;
  int successes = 0;
};

TEST_F(Hud, BeforeTheRunTheHudShowsTheStoredLevelFromOneAndTheCurrency) {
  struct Case {
    int stored;
    int currency;
    const char* caption;
  } cases[] = {{0, 0, "LEVEL 1"}, {3, 120, "LEVEL 4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    if (c.stored > 0) SaveProgress(c.stored, c.currency);
    engine::Assets::UnloadAll();
    Load();
    EXPECT_EQ(ui->IngameLevelText->text, c.caption);
    EXPECT_EQ(ui->currencyText->text, std::to_string(c.currency));
    EXPECT_EQ(Offered(), "fireRate power ");
    EXPECT_FLOAT_EQ(ui->upgradeButtons->alpha, 1.0f);
    EXPECT_FALSE(Shown(ui->winPanel->gameObject()));
  }
}

TEST_F(Hud, TheFirstTouchHidesEveryUpgradeButton) {
  Load();
  engine::InputBackend::Tap({270, 600}, 1);  // the open road, outside the interface
  host.RunFrames(3);
  EXPECT_EQ(Offered(), "");
  EXPECT_FALSE(Shown(ui->upgradeButtons->gameObject()));
  EXPECT_FLOAT_EQ(ui->upgradeButtons->alpha, 0.0f);
}

TEST_F(Hud, ContinueIgnoresClicksWhileTheWinPanelFadesInThenGoesToTheNextLevel) {
  Load();
  GameManager* game = ui->_gameManager;
  engine::InputBackend::Tap({270, 600}, 1);  // the run starts
  host.RunFrames(3);
  game->AddCurrency(35);

  Signals::GameSignal::StopOnFinish().Raise();
  EXPECT_TRUE(Shown(ui->winPanel->gameObject()));
  EXPECT_EQ(ui->winCurrencyText->text, "35");
  EXPECT_EQ(Offered(), "") << "range and income come after their holder's fade";
  Click(ui->ContinueButton);  // 2 frames into the 0.2 s fade
  EXPECT_EQ(game->gameData->playerLevel, 0);
  EXPECT_EQ(successes, 0);
  EXPECT_LT(ui->winPanel->alpha, 1.0f);

  host.RunSeconds(0.2f);
  EXPECT_FLOAT_EQ(ui->winPanel->alpha, 1.0f);
  EXPECT_EQ(Offered(), "range income ");
  Click(ui->ContinueButton);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(game->gameData->playerLevel, 1);
  EXPECT_EQ(ui->IngameLevelText->text, "LEVEL 2") << "the level was advanced before the texts were refreshed";
  EXPECT_FALSE(Shown(ui->winPanel->gameObject()));
  EXPECT_EQ(Offered(), "fireRate power ");
  EXPECT_FLOAT_EQ(ui->upgradeButtons->alpha, 1.0f);
  EXPECT_EQ(ui->winCurrencyText->text, "0") << "the new level's earnings";
  host.Step();
  EXPECT_EQ(game->cLevel->gameObject()->name, "Level_1(Clone)");
  game->AddCurrency(5);
  EXPECT_EQ(ui->winCurrencyText->text, "5");
  host.RunSeconds(0.3f);
  EXPECT_FLOAT_EQ(ui->winPanel->alpha, 0.0f);
  EXPECT_EQ(Offered(), "fireRate power ") << "no late fade brings the win pair back";
}

TEST_F(Hud, EveryCurrencyChangeRefreshesBothCounters) {
  Load();
  GameManager* game = ui->_gameManager;
  game->AddCurrency(40);
  EXPECT_EQ(ui->currencyText->text, "40");
  EXPECT_EQ(ui->winCurrencyText->text, "40");
  game->DecreaseCurrency(15);  // what a purchase does
  EXPECT_EQ(ui->currencyText->text, "25");
  EXPECT_EQ(ui->winCurrencyText->text, "40") << "spending does not lower the level's earnings";

  // The second caption is optional; the other texts refresh with or without it.
  auto* caption = engine::GameObject::Create("Caption")->AddComponent<engine::Text>();
  ui->levelText = caption;
  game->AddCurrency(1);
  EXPECT_EQ(caption->text, "LEVEL 1");
  ui->levelText = nullptr;
  game->AddCurrency(1);
  EXPECT_EQ(ui->currencyText->text, "27");
  EXPECT_EQ(ui->winCurrencyText->text, "42");
}

TEST_F(Hud, CollectedMoneyFliesToTheCounterAndIsSaved) {
  Load();
  engine::GameObject* templ = engine::Assets::LoadTemplate("Money");
  ASSERT_NE(templ, nullptr);
  auto* pickup = engine::SceneManager::Instantiate(templ)->GetComponent<Money>();
  pickup->transform()->SetPosition({0, 0, 8});
  pickup->Amount = 12.5f;
  host.Step();
  pickup->Collect();
  host.RunSeconds(2.0f);
  EXPECT_EQ(ui->currencyText->text, "12");
  EXPECT_EQ(ui->_gameManager->gameData->currency, 12);
  EXPECT_NE(ReadFile(SaveFile("GameData")).find("\"currency\": 12"), std::string::npos);
}

}  // namespace

namespace {

using namespace Project::Zarnick;

TEST_F(Hud, ThePowerButtonBuysBeforeTheRunAndTheShopFollows) {
  SaveProgress(1, 200);
  Load();
  auto* shop = ui->buttonManager.get();
  UpgradeButton* power = shop->upgradePower;
  PlayerData* player = shop->playerData;
  const int price = shop->Power->GetUpgradeValue(0).money;
  ASSERT_LE(price, 200);
  EXPECT_EQ(power->costText->text, std::to_string(price));
  ASSERT_TRUE(power->upgradeButton->interactable);

  Click(power->upgradeButton);
  EXPECT_EQ(player->GetUpgradeLevel(UpgradeType::Power), 1);
  EXPECT_EQ(ui->_gameManager->gameData->currency, 200 - price);
  EXPECT_EQ(ui->currencyText->text, std::to_string(200 - price));
  EXPECT_EQ(power->costText->text, std::to_string(shop->Power->GetUpgradeValue(1).money)) << "the next row's price";
  EXPECT_EQ(power->levelText->text, "Level " + std::to_string(shop->Power->GetUpgradeValue(1).level));
  EXPECT_EQ(Offered(), "fireRate power ") << "a press on the shop does not start the run";
}

}  // namespace
