// The upgrade shop: prices, levels and enabled states from the saved levels and currency, the
// click wiring (purchase, pulse, refresh) reached through the pointer, and the click pulse.
#include "GameTestScene.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameManager.h"
#include "ui/ButtonManager.h"
#include "ui/HapticManager.h"

namespace {

using namespace Project::Zarnick;
using engine::GameObject;

// Stands in for the runner's purchase operations, with their contract: pay the next row's
// price, then count the purchase.
class FakePurchase : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(FakePurchase, engine::MonoBehaviour)
  GameManager* game = nullptr;
  PlayerData* player = nullptr;
  UpgradesConfigData* table = nullptr;
  // Counting calls shows whether a click got through even where the currency would look the same.
  int bought = 0;
  void Buy() {
    // The price is looked up before Upgrade raises the level. The other way round, the purchase
    // would be charged at the following row's price, 120 instead of 50 for the first one.
    game->DecreaseCurrency(table->GetUpgradeValue(player->GetUpgradeLevel(UpgradeType::FireRate)).money);
    player->Upgrade(UpgradeType::FireRate);
    ++bought;
  }
};
// The button's calls name their target method as a string, so the type and its Buy method have to
// be registered to be found.
ENGINE_REGISTER_TYPE(FakePurchase)
ENGINE_EVENT_METHOD(FakePurchase, Buy)

class Shop : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Input and the event system keep static state, so anything left by an earlier test is cleared
    // before the canvas is built.
    engine::Input::Reset();
    engine::EventSystem::Reset();
    // The screen size is fixed because taps are aimed at screen positions computed from the button
    // rectangles.
    engine::Screen::SetSize(540, 960);
    data = engine::Assets::Get<GameData>("GameData");
    player = engine::Assets::Get<PlayerData>("PlayerData");
    table = engine::Assets::Get<UpgradesConfigData>("FireRateConfig");  // rows: level 1..3, price 50, 120, 300
    // The two sprites carry no image; the tests tell them apart by address.
    enable = engine::Assets::Create<engine::Sprite>("Enable");
    disable = engine::Assets::Create<engine::Sprite>("Disable");

    auto* canvas = GameObject::Create("Hud");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    // Without the raycaster a tap would find no button on this canvas.
    canvas->AddComponent<engine::GraphicRaycaster>();
    auto* managerGo = GameObject::Create("Shop", canvas->transform());
    // The shop stays off until Start, so a test can set levels and currency before it first
    // becomes active.
    managerGo->SetActive(false);
    shop = managerGo->AddComponent<ButtonManager>();
    // All four upgrades share one table, so differences between the buttons come from their saved
    // levels alone.
    shop->FireRate = shop->Range = shop->Income = shop->Power = table;
    shop->playerData = player;
    shop->gameData = data;
    game = managerGo->AddComponent<GameManager>();
    game->gameData = data;
    game->TestLevel = true;
    purchase = managerGo->AddComponent<FakePurchase>();
    purchase->game = game;
    purchase->player = player;
    purchase->table = table;
    // The buttons are 200 by 150 around these points, covering x 40 to 240 and 300 to 500, so they
    // do not overlap and a tap at a centre reaches a single button.
    shop->upgradeFireRate = MakeButton(canvas, "FireRate", {140, 150});
    shop->upgradeRange = MakeButton(canvas, "Range", {400, 150});
    shop->upgradeIncome = MakeButton(canvas, "Income", {140, 350});
    shop->upgradePower = MakeButton(canvas, "Power", {400, 350});
    // As the scene wires a button: the purchase, the pulse, then the refresh.
    auto& click = shop->upgradeFireRate->upgradeButton->onClick.persistentCalls;
    // Only the fire rate button is wired. Setup has to stay last, because it reads the currency
    // and level that Buy has just changed; placed first, it would leave the old price on show.
    click.push_back({purchase, "Buy"});
    click.push_back({shop->upgradeFireRate.get(), "ScaleAnim"});
    click.push_back({shop, "Setup"});
  }
  void TearDown() override {
    // Tweens are stopped before the scene goes, so that none is left running on a button of this
    // test.
    engine::Tweens::KillAll();
    engine::EventSystem::Reset();
    engine::Input::Reset();
    GameTest::TearDown();
  }
  UpgradeButton* MakeButton(GameObject* canvas, const char* name, glm::vec2 at) {
    auto* go = GameObject::Create(name, canvas->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    // With both anchors in the lower left corner, the anchored position is a plain offset from
    // that corner.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = at;
    rt->sizeDelta = {200, 150};
    auto* b = go->AddComponent<UpgradeButton>();
    b->BGImage = go->AddComponent<engine::Image>();
    b->upgradeButton = go->AddComponent<engine::Button>();
    b->enableSp = enable;
    b->disableSp = disable;
    b->costText = GameObject::Create("Cost", go->transform())->AddComponent<engine::Text>();
    b->levelText = GameObject::Create("Level", go->transform())->AddComponent<engine::Text>();
    return b;
  }
  // Changes the level in memory without saving it. A type missing from the list is left alone.
  void SetLevel(UpgradeType type, int level) {
    for (auto& u : player->upgradeData)
      if (u.type == type) u.level = level;
  }
  void Start() {
    shop->gameObject()->SetActive(true);
    host.Step();
  }
  // The click goes through the pointer and not straight to onClick, so a button that is not
  // interactable really refuses it. Two frames leave time for both press and release.
  void Click(UpgradeButton* b) {
    engine::InputBackend::Tap(b->GetComponent<engine::RectTransform>()->WorldRect().center(), 1);
    host.RunFrames(2);
  }
  // Asks for the state and also checks, on each use, that the sprite and the interactable flag
  // tell the same story.
  bool Enabled(const UpgradeButton* b) const {
    const bool bright = b->BGImage->sprite.get() == enable;
    EXPECT_EQ(bright, b->upgradeButton->interactable) << "sprite and control agree";
    return bright;
  }

  GameData* data = nullptr;
  PlayerData* player = nullptr;
  UpgradesConfigData* table = nullptr;
  engine::Sprite* enable = nullptr;
  engine::Sprite* disable = nullptr;
  ButtonManager* shop = nullptr;
  GameManager* game = nullptr;
  FakePurchase* purchase = nullptr;
};

TEST_F(Shop, EachButtonShowsItsNextPriceAndRowLevelAndIsEnabledOnlyWhenAffordable) {
  struct Case {
    int saved;
    int currency;
    const char* cost;
    const char* level;
    bool enabled;
  } cases[] = {
      {0, 49, "50", "Level 1", false},      {0, 50, "50", "Level 1", true},  // exactly the price is enough
      {1, 500, "120", "Level 2", true},     {1, 119, "120", "Level 2", false},
      {3, 100000, "Max", "Level 3", false},  // a level equal to the row count: the last row, exhausted
      {7, 100000, "Max", "Level 3", false},
  };
  // The shop is started once; after that each case changes the data and calls Setup, which must
  // overwrite whatever the case before left on the button.
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "saved level " << c.saved << ", currency " << c.currency);
    SetLevel(UpgradeType::FireRate, c.saved);
    data->currency = c.currency;
    shop->Setup();
    UpgradeButton* b = shop->upgradeFireRate;
    EXPECT_EQ(b->costText->text, c.cost);
    EXPECT_EQ(b->levelText->text, c.level);
    EXPECT_EQ(Enabled(b), c.enabled);
  }

  // Every button reads its own upgrade's saved level.
  SetLevel(UpgradeType::FireRate, 0);
  // The levels are all different, so a button reading another one's level would show a wrong
  // price. With 200 in hand, Range at 300 is out of reach and Power at 120 is not.
  SetLevel(UpgradeType::Range, 2);
  SetLevel(UpgradeType::Income, 3);
  SetLevel(UpgradeType::Power, 1);
  data->currency = 200;
  shop->Setup();
  EXPECT_EQ(shop->upgradeFireRate->costText->text, "50");
  EXPECT_EQ(shop->upgradeRange->costText->text, "300");
  EXPECT_FALSE(Enabled(shop->upgradeRange));
  EXPECT_EQ(shop->upgradeIncome->costText->text, "Max");
  EXPECT_EQ(shop->upgradePower->costText->text, "120");
  EXPECT_EQ(shop->upgradePower->levelText->text, "Level 2");
  EXPECT_TRUE(Enabled(shop->upgradePower));
}

TEST_F(Shop, AClickBuysThenTheShopFollowsTheNewCurrencyAndLevel) {
  SetLevel(UpgradeType::FireRate, 0);
  // Enough for the first two rows exactly: 170 less 50 leaves 120, and 120 less 120 leaves nothing
  // for the third row at 300.
  data->currency = 170;
  Start();
  UpgradeButton* b = shop->upgradeFireRate;
  ASSERT_TRUE(Enabled(b));

  Click(b);
  EXPECT_EQ(purchase->bought, 1);
  EXPECT_EQ(data->currency, 120);
  EXPECT_EQ(b->costText->text, "120");
  EXPECT_EQ(b->levelText->text, "Level 2");
  EXPECT_TRUE(Enabled(b)) << "120 left pays the next 120";

  Click(b);
  EXPECT_EQ(purchase->bought, 2);
  EXPECT_EQ(data->currency, 0);
  EXPECT_EQ(b->costText->text, "300");
  EXPECT_FALSE(Enabled(b));
  // The pulse of the second click has to end first, or the tween check after the next click would
  // find that one still running.
  host.RunSeconds(0.3f);

  Click(b);  // disabled: nothing happens, not even the pulse
  EXPECT_EQ(purchase->bought, 2);
  EXPECT_EQ(data->currency, 0);
  EXPECT_FALSE(engine::Tweens::IsTweening(b->transform()));

  SetLevel(UpgradeType::FireRate, 3);
  data->currency = 100000;
  shop->Setup();
  // Currency is ample here, so what keeps the click out is the saved level 3 having used up the
  // three rows.
  Click(b);  // exhausted: whatever the currency
  EXPECT_EQ(purchase->bought, 2);
  EXPECT_EQ(b->costText->text, "Max");
}

TEST_F(Shop, TheClickPulseRestartsFromRestAndPlaysAMediumHaptic) {
  // Clears any backend set earlier, so that the count at the end is read from the headless one.
  engine::Haptics::SetBackend(nullptr);
  auto* haptics = GameObject::Create("Haptics");
  // Kept inactive until the settings and the manager are connected to each other.
  haptics->SetActive(false);
  auto* settings = haptics->AddComponent<SettingController>();
  settings->_gameData = data;
  haptics->AddComponent<HapticManager>()->SettingController = settings;
  haptics->SetActive(true);
  Start();
  engine::Transform* t = shop->upgradePower->transform();

  shop->upgradePower->ScaleAnim();
  // The pulse takes 0.1 s up to 1.25 and another 0.1 s back to 1.
  host.RunSeconds(0.1f);
  EXPECT_NEAR(t->localScale().x, 1.25f, 1e-4f);
  host.RunSeconds(0.1f);
  EXPECT_NEAR(t->localScale().x, 1.0f, 1e-4f);

  shop->upgradePower->ScaleAnim();
  host.RunSeconds(0.05f);
  // Makes sure the pulse is really under way, otherwise the restart below would prove nothing.
  ASSERT_GT(t->localScale().x, 1.05f);
  // The scale must be put back to 1 before the new pulse starts. A pulse begun at about 1.12 would
  // take that as its rest size, and quick clicks would make the button grow.
  shop->upgradePower->ScaleAnim();  // a second click halfway up
  EXPECT_EQ(t->localScale(), glm::vec3(1.0f)) << "back at rest, not carried on from 1.12";
  host.RunSeconds(0.1f);
  EXPECT_NEAR(t->localScale().x, 1.25f, 1e-4f) << "a whole pulse again";
  host.RunSeconds(0.15f);
  EXPECT_EQ(t->localScale(), glm::vec3(1.0f));
  // Three calls give three haptics; the interrupted pulse counts as well.
  EXPECT_EQ(engine::Haptics::headless()->Count(engine::HapticPreset::Medium), 3);
  // The backend is static, so it is reset for the tests that follow.
  engine::Haptics::SetBackend(nullptr);
}

}  // namespace
