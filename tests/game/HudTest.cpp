// The HUD and the win panel of the main scene: texts, the three interface states, the win
// panel's fade with its Continue button, and the step to the next level. Clicks go through the
// pointer and the interface hit test, as a player's would.
#include <algorithm>
#include <fstream>
#include <functional>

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
#include "player/PlayerSpawner.h"
#include "player/PlayerUpgrade.h"
#include "ui/ButtonManager.h"
#include "ui/UIManager.h"

namespace {

using namespace Project::Zarnick;

// Plays the main scene as a user would and compares what is on screen with the game data behind
// it. The fixture starts each test from reset input and a fixed screen size; Load brings up the
// scene and fills ui, from which the tests reach the game manager, the shop and the texts. Click
// turns a component into a screen point and queues a tap there, so the press has to pass the
// interface hit test before anything happens. Stored progress has to be written with SaveProgress
// before Load, and nothing may use ui before Load has run.
class Hud : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::EventSystem::Reset();
    // The fixed tap points are pixels of this screen: x 270 is half its width, and {270, 600} has
    // to miss the interface. Another size would move the layout under those points.
    engine::Screen::SetSize(540, 960);
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
  }
  void TearDown() override {
    // Target and function have to be the same pair that Load registered. The target is a member of
    // this fixture, which does not outlive the test.
    Signals::GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().RemoveListener(static_cast<void*>(&successes), &Count);
    engine::Tweens::KillAll();
    engine::EventSystem::Reset();
    engine::Input::Reset();
    GameTest::TearDown();
  }
  // The signal passes back the pointer given at registration, here the address of successes, so a
  // static function can do the counting.
  static void Count(void* n) { ++*static_cast<int*>(n); }
  // Writes the whole save as JSON text. The stream is a temporary that closes at the end of the
  // statement, so the file is complete when Load reads it. The level counts from zero: 3 is shown
  // as LEVEL 4.
  void SaveProgress(int playerLevel, int currency) {
    std::ofstream(SaveFile("GameData")) << "{\"useTutorial\": false, \"UseVibrate\": true, \"UseSound\": true, \"playerLevel\": "
                                        << playerLevel << ", \"currency\": " << currency << ", \"jackpotStageIndex\": 0}";
  }
  void Load() {
    ASSERT_TRUE(engine::Assets::LoadScene("Main"));
    host.RunFrames(2);
    // The message is built only when the check fails, so front() is not called on an empty list.
    ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
    ui = engine::FindObjectOfType<UIManager>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->_gameManager) << "injected";
    ASSERT_TRUE(ui->_cameraManager) << "injected";
    ASSERT_TRUE(MoneyFlow::instance);
    ASSERT_EQ(MoneyFlow::instance->uiManager.get(), ui) << "injected";
    // Registered last, so the count covers only what happens after the scene is up.
    Signals::GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().AddListener(static_cast<void*>(&successes), &Count);
  }
  static glm::vec2 CentreOf(const engine::Component* c) {
    // Pending layout changes are applied first; otherwise the rectangle could be the one from
    // before the last change and the tap would miss.
    engine::Canvas::ForceUpdateCanvases();
    return c->GetComponent<engine::RectTransform>()->WorldRect().center();
  }
  void Click(const engine::Component* c) {
    // The last argument delays the tap by one frame, so two frames have to run before its effect
    // can be checked.
    engine::InputBackend::Tap(CentreOf(c), 1);
    host.RunFrames(2);
  }
  // Asks about the whole parent chain, so a button that is itself active under a hidden holder
  // counts as not shown.
  bool Shown(const engine::GameObject* go) const { return go->activeInHierarchy(); }
  // Which of fire rate, power, range, income are on screen.
  std::string Offered() const {
    // The order is fixed and a space follows each name, so expected strings end in a space, as in
    // "fireRate power ", and an empty string means that none is shown.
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
    // The first case writes no save and so covers a first launch with the default values.
    if (c.stored > 0) SaveProgress(c.stored, c.currency);
    // The second case has to read its own save, not go on with the data loaded for the first.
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

// Checks both sides of the fade: the same click that does nothing after two frames moves the game
// on once the panel is opaque. The level, caption, panel and earnings are then checked together,
// because one click has to change them all.
TEST_F(Hud, ContinueIgnoresClicksWhileTheWinPanelFadesInThenGoesToTheNextLevel) {
  Load();
  GameManager* game = ui->_gameManager;
  engine::InputBackend::Tap({270, 600}, 1);  // the run starts
  host.RunFrames(3);
  game->AddCurrency(35);

  // Raising the finish signal directly ends the run without the runner having to cover the road.
  Signals::GameSignal::StopOnFinish().Raise();
  EXPECT_TRUE(Shown(ui->winPanel->gameObject()));
  EXPECT_EQ(ui->winCurrencyText->text, "35");
  EXPECT_EQ(Offered(), "") << "range and income come after their holder's fade";
  Click(ui->ContinueButton);  // 2 frames into the 0.2 s fade
  EXPECT_EQ(game->gameData->playerLevel, 0);
  EXPECT_EQ(successes, 0);
  EXPECT_LT(ui->winPanel->alpha, 1.0f);

  // Together with the two frames of the click above, this takes the panel past the end of its 0.2
  // s fade.
  host.RunSeconds(0.2f);
  EXPECT_FLOAT_EQ(ui->winPanel->alpha, 1.0f);
  EXPECT_EQ(Offered(), "range income ");
  Click(ui->ContinueButton);
  // Exactly one: the early click was dropped, not kept until the fade had ended.
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(game->gameData->playerLevel, 1);
  EXPECT_EQ(ui->IngameLevelText->text, "LEVEL 2") << "the level was advanced before the texts were refreshed";
  EXPECT_FALSE(Shown(ui->winPanel->gameObject()));
  EXPECT_EQ(Offered(), "fireRate power ");
  EXPECT_FLOAT_EQ(ui->upgradeButtons->alpha, 1.0f);
  EXPECT_EQ(ui->winCurrencyText->text, "0") << "the new level's earnings";
  host.Step();
  // The object's name follows the stored level, which counts from zero, while the caption adds
  // one: playerLevel 1 gives Level_1 and LEVEL 2.
  EXPECT_EQ(game->cLevel->gameObject()->name, "Level_1(Clone)");
  game->AddCurrency(5);
  EXPECT_EQ(ui->winCurrencyText->text, "5");
  // Longer than the 0.2 s fade, so a tween left over from the win panel would have finished by now
  // and shown its buttons again.
  host.RunSeconds(0.3f);
  EXPECT_FLOAT_EQ(ui->winPanel->alpha, 0.0f);
  EXPECT_EQ(Offered(), "fireRate power ") << "no late fade brings the win pair back";
}

// The two counters part on spending. The currency goes 40, 25, 26, 27; the level's earnings go 40,
// 40, 41, 42.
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
  // With the caption cleared, a refresh has to skip it and still reach the other two texts.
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
  // The fraction shows how the amount is turned into whole currency: 12.5 is expected to add 12,
  // on screen, in the data and in the save.
  pickup->Amount = 12.5f;
  host.Step();
  pickup->Collect();
  // The money is credited after its flight, so time has to pass between Collect and the checks.
  host.RunSeconds(2.0f);
  EXPECT_EQ(ui->currencyText->text, "12");
  EXPECT_EQ(ui->_gameManager->gameData->currency, 12);
  EXPECT_NE(ReadFile(SaveFile("GameData")).find("\"currency\": 12"), std::string::npos);
}

}  // namespace

namespace {

using namespace Project::Zarnick;

// Prices and captions come from the upgrade table, so the test holds when the table's numbers
// change. The row is chosen by the current upgrade level: row 0 is for sale at level 0, and the
// button shows row 1 after one purchase.
TEST_F(Hud, ThePowerButtonBuysBeforeTheRunAndTheShopFollows) {
  SaveProgress(1, 200);
  Load();
  auto* shop = ui->buttonManager.get();
  UpgradeButton* power = shop->upgradePower;
  PlayerData* player = shop->playerData;
  const int price = shop->Power->GetUpgradeValue(0).money;
  // The stored 200 has to cover the first price; a dearer table stops the test here instead of
  // failing later with a confusing message.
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

// Each shop button's click runs its purchase, its pulse and the shop's refresh, as the scene
// wires it: the price is paid, the level rises, the new value is in force, the button shows the
// next row. Fire rate before the run; range and income on the win panel.
TEST_F(Hud, EveryShopButtonBuysItsUpgradeAndTheShopFollows) {
  // Has to cover the first price of all three upgrades, as they are bought one after another from
  // the same purse.
  SaveProgress(1, 1000);
  Load();
  auto* shop = ui->buttonManager.get();
  PlayerData* player = shop->playerData;
  GameManager* game = ui->_gameManager;
  auto* spawner = engine::FindObjectOfType<PlayerSpawner>();
  auto* upgrade = engine::FindObjectOfType<PlayerUpgrade>();
  ASSERT_NE(spawner, nullptr);
  ASSERT_NE(upgrade, nullptr);
  struct Case {
    const char* name;
    UpgradeType type;
    UpgradeButton* button;
    UpgradesConfigData* table;
    // A function, so that the value is read after the click. The expected number is worked out
    // when the table is built, before the first purchase.
    std::function<float()> value;  // what the purchase sets
    float expected;                 // from the table's first row
    bool afterWin;
  } cases[] = {
      {"fire rate", UpgradeType::FireRate, shop->upgradeFireRate, shop->FireRate, [&] { return spawner->shooterFreq; },
       std::clamp(upgrade->minRate + shop->FireRate->GetUpgradeValue(0).amount, upgrade->minRate, upgrade->maxRate), false},
      {"range", UpgradeType::Range, shop->upgradeRange, shop->Range, [&] { return spawner->bulletTargetDistance; },
       upgrade->minRange + shop->Range->GetUpgradeValue(0).amount, true},
      {"income", UpgradeType::Income, shop->upgradeIncome, shop->Income, [&] { return game->IncomeParameter; },
       shop->Income->GetUpgradeValue(0).amount, true},
  };
  // The step to the win panel is taken once, before the first case that needs it. Cases bought
  // before the run therefore have to stand ahead of the afterWin ones, since the win panel no
  // longer offers fire rate.
  bool won = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.afterWin && !won) {
      engine::InputBackend::Tap({270, 600}, 1);  // the run starts
      host.RunFrames(3);
      Signals::GameSignal::StopOnFinish().Raise();
      // Outlasts the panel's 0.2 s fade, during which clicks are ignored and range and income are
      // not yet shown.
      host.RunSeconds(0.3f);
      won = true;
      ASSERT_EQ(Offered(), "range income ");
    }
    // Read anew in each round, because earlier purchases have already lowered it.
    const int before = game->gameData->currency;
    const int price = c.table->GetUpgradeValue(0).money;
    ASSERT_EQ(player->GetUpgradeLevel(c.type), 0);
    ASSERT_TRUE(c.button->upgradeButton->interactable);
    Click(c.button->upgradeButton);
    EXPECT_EQ(player->GetUpgradeLevel(c.type), 1);
    EXPECT_EQ(game->gameData->currency, before - price);
    EXPECT_EQ(ui->currencyText->text, std::to_string(before - price));
    EXPECT_FLOAT_EQ(c.value(), c.expected);
    EXPECT_EQ(c.button->costText->text, std::to_string(c.table->GetUpgradeValue(1).money)) << "the next row's price";
    EXPECT_EQ(c.button->levelText->text, "Level " + std::to_string(c.table->GetUpgradeValue(1).level));
  }
}

// A button the player cannot afford shows the disabled sprite and a click on it buys nothing.
TEST_F(Hud, AnUnaffordableShopButtonIgnoresItsClick) {
  // Ten has to be less than the first price of both buttons; the interactable checks below fail if
  // the table ever gets that cheap.
  SaveProgress(1, 10);
  Load();
  auto* shop = ui->buttonManager.get();
  for (UpgradeButton* button : {shop->upgradeFireRate.get(), shop->upgradePower.get()}) {
    SCOPED_TRACE(button->gameObject()->name);
    EXPECT_FALSE(button->upgradeButton->interactable);
    EXPECT_EQ(button->BGImage->sprite.get(), button->disableSp.get());
    Click(button->upgradeButton);
  }
  EXPECT_EQ(shop->playerData->GetUpgradeLevel(UpgradeType::FireRate), 0);
  EXPECT_EQ(shop->playerData->GetUpgradeLevel(UpgradeType::Power), 0);
  EXPECT_EQ(ui->_gameManager->gameData->currency, 10);
  EXPECT_EQ(Offered(), "fireRate power ") << "a press on a disabled button does not start the run either";
}

// The first level's hand-placed pickups lie on the runner's way before the jackpot row: the
// runner's trigger takes them by their tag, their money flies to the counter and is saved.
TEST_F(Hud, TheRunnerCollectsTheLevelsMoneyOnItsWay) {
  Load();
  GameManager* game = ui->_gameManager;
  auto* runner = engine::GameObject::FindWithTag("Player")->transform();
  engine::InputBackend::Tap({270, 600}, 1);  // the run starts
  // The limit of 1800 frames makes a missed pickup fail the test instead of letting it run on
  // without end.
  ASSERT_TRUE(host.RunUntil([&] { return game->gameData->currency > 0; }, 60 * 30)) << "the pickup on the runner's lane";
  EXPECT_LT(runner->position().z, 64.0f) << "paid before the jackpot row, whose cubes pay too";
  EXPECT_EQ(ui->currencyText->text, std::to_string(game->gameData->currency));
  // The amount is not fixed here, so the searched text is built from the currency the game holds
  // at this moment.
  EXPECT_NE(ReadFile(SaveFile("GameData")).find("\"currency\": " + std::to_string(game->gameData->currency)), std::string::npos);
}

}  // namespace
