// Money pickups, the pop flight to the currency counter and the pop pool.
#include <glm/geometric.hpp>

#include "GameTestScene.h"
#include "ManagerPool.h"
#include "engine/Random.h"
#include "engine/camera/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameManager.h"
#include "flow/Signals.h"
#include "jackpot/Money.h"
#include "jackpot/MoneyFlow.h"
#include "jackpot/PopManager.h"
#include "ui/UIManager.h"

namespace {

using namespace Project::Zarnick;
using engine::GameObject;

// An overlay canvas with the currency icon and a pop pool, a game manager on a test level,
// and the money flow between them.
class MoneyTest : public gametest::GameTest {
 protected:
  static constexpr glm::vec2 kIcon{480.0f, 900.0f};

  void SetUp() override {
    GameTest::SetUp();
    engine::Screen::SetSize(540, 960);
    // A fixed seed makes the random parts of the pops' flights repeat from run to run.
    engine::Random::InitState(7);
    data = engine::Assets::Get<GameData>("GameData");

    auto* canvasGo = GameObject::Create("Hud");
    canvasGo->AddComponent<engine::RectTransform>();
    canvasGo->AddComponent<engine::Canvas>();
    auto* iconGo = GameObject::Create("MoneyIcon", canvasGo->transform());
    auto* iconRt = iconGo->AddComponent<engine::RectTransform>();
    // With both anchors in the corner, the icon's offset is also its position in screen pixels,
    // which lets the tests compare a pop's position with kIcon directly.
    iconRt->anchorMin = iconRt->anchorMax = {0, 0};
    iconRt->anchoredPosition = kIcon;
    icon = iconGo->transform();

    popTemplate = GameObject::Create("PopTemplate");
    popTemplate->SetActive(false);
    popTemplate->AddComponent<engine::RectTransform>()->sizeDelta = {30, 30};
    popTemplate->AddComponent<engine::Image>();

    auto* managers = GameObject::Create("Managers");
    // Kept inactive until Start(), so that no component wakes up before the references between
    // them are filled in below.
    managers->SetActive(false);
    ui = managers->AddComponent<UIManager>();
    ui->moneyIcon = icon;
    ui->gameData = data;
    game = managers->AddComponent<GameManager>();
    game->gameData = data;
    // No levelData is given. The manager works on the plain Level made further down instead, and
    // its currency is what the tests read as the earnings of the level.
    game->TestLevel = true;
    flow = managers->AddComponent<MoneyFlow>();
    flow->uiManager = ui;
    flow->_gameManager = game;
    ui->_gameManager = game;

    auto* popsGo = GameObject::Create("Pops", canvasGo->transform());
    // Inactive for the same reason as the managers: the pool is filled from popTypes when the
    // component starts, so the kind has to be in the list by then.
    popsGo->SetActive(false);
    pops = popsGo->AddComponent<PopManager>();
    PopManager::PopType kind;
    kind.name = "MoneyUI";
    kind.template_ = popTemplate;
    kind.InitialPoolSize = 3;
    pops->popTypes.push_back(kind);

    level = GameObject::Create("Level")->AddComponent<LevelEntity>();
    auto* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPosition({0, 5, -10});
    cam->AddComponent<engine::Camera>();
  }
  void TearDown() override {
    // The signal outlives the fixture, so a listener left behind would count into a showCount that
    // is gone. Removal needs the same address and function that Start() registered.
    Signals::DataSignal::OnShowCurrency().RemoveListener(static_cast<void*>(&showCount), &CountShow);
    // Running tweens are ended before the base class clears up, so that none goes on to move an
    // object that has been destroyed.
    engine::Tweens::KillAll();
    GameTest::TearDown();
  }
  static void CountShow(void* n) { ++*static_cast<int*>(n); }
  // Called only by the tests that recycle pickups, and before their first SpawnPickup: Spawn is
  // static and is not told which pool to use, so one has to exist.
  Stellkit::ManagerPool* MakePool() {
    auto* poolGo = GameObject::Create("Pool");
    auto* pool = poolGo->AddComponent<Stellkit::ManagerPool>();
    pool->container = GameObject::Create("Idle", poolGo->transform())->transform();
    return pool;
  }
  // A pickup template and one pooled copy of it, lying on the road.
  Money* SpawnPickup(float worth) {
    // The template is made once per test and shared by later spawns, because idle copies are
    // counted per template and a given-back copy can only be reused for the template it came from.
    if (!pickupTemplate) {
      auto* templ = GameObject::Create("MoneyTemplate");
      templ->SetActive(false);
      templ->tag = "Money";
      pickupTemplate = templ->AddComponent<Money>();
      pickupTemplate->_collider = templ->AddComponent<engine::BoxCollider>();
    }
    Money* m = Stellkit::ManagerPool::Spawn(pickupTemplate);
    m->transform()->SetPosition({0, 0, 10});
    m->gameObject()->SetActive(true);
    m->Amount = worth;
    return m;
  }
  // Wakes the prepared objects and runs one step, so the pop pool is filled when a test begins.
  // The counter is hooked up last, which keeps refreshes raised during the start out of showCount.
  void Start() {
    game->gameObject()->SetActive(true);
    pops->gameObject()->SetActive(true);
    host.Step();
    Signals::DataSignal::OnShowCurrency().AddListener(static_cast<void*>(&showCount), &CountShow);
  }
  // Gives the live pool, not a copy. Its elements move when the vector grows, so hold on to a
  // pop's Transform and not to a reference to the element.
  std::vector<PopManager::Pop>& Pool() { return pops->popTypes[0].pool; }
  int PopsInFlight() {
    int n = 0;
    for (auto& p : Pool()) n += p.Transform->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }
  void LandAll() { host.RunSeconds(2.5f); }  // longest flight 1.75 s plus the last pop's delay

  // Builds a pickup that no pool knows about. It stays inactive until its collider and worth are
  // set, so it never wakes half-configured.
  Money* MakePickup(float worth) {
    auto* go = GameObject::Create("Money");
    go->tag = "Money";
    go->SetActive(false);
    auto* m = go->AddComponent<Money>();
    m->_collider = go->AddComponent<engine::BoxCollider>();
    m->_collider->isTrigger = true;
    m->Amount = worth;
    go->SetActive(true);
    return m;
  }

  GameData* data = nullptr;
  engine::Transform* icon = nullptr;
  GameObject* popTemplate = nullptr;
  UIManager* ui = nullptr;
  GameManager* game = nullptr;
  MoneyFlow* flow = nullptr;
  PopManager* pops = nullptr;
  LevelEntity* level = nullptr;
  Money* pickupTemplate = nullptr;
  int showCount = 0;
};

// The pop count is cut to a whole number and capped at ten, and every pop carries the same whole
// share; what does not divide is not paid. 25 in 3 pops gives 8 each, so 24. 95 in 12.7 gives ten
// pops of 9, so 90. 30 in 2.9 gives two of 15. Counts below one, negative counts and NaN give no
// pops and no pay.
TEST_F(MoneyTest, CurrencyIsSplitIntoWholeSharesOfAtMostTenPops) {
  struct Case {
    int currency;
    double pops;
    int paid;
    int shares;  // arrivals, each refreshing the counter
  } cases[] = {
      {25, 1, 25, 1},  {25, 3, 24, 3}, {100, 15, 100, 10}, {95, 12.7, 90, 10},      {30, 2.9, 30, 2},
      {7, 0.99, 0, 0}, {7, 0, 0, 0},   {7, -4, 0, 0},      {7, std::nan(""), 0, 0},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.currency << " in " << c.pops << " pops");
    // The totals run on from case to case, so each case is judged by its difference.
    const int before = data->currency, levelBefore = level->currency;
    showCount = 0;
    flow->AddMoney(c.currency, c.pops, {100, 200}, false);
    EXPECT_EQ(PopsInFlight(), c.shares);
    EXPECT_EQ(data->currency, before) << "nothing is paid before a pop lands";
    LandAll();
    EXPECT_EQ(data->currency - before, c.paid);
    EXPECT_EQ(level->currency - levelBefore, c.paid) << "earnings of the level follow";
    EXPECT_EQ(showCount, c.shares);
    EXPECT_EQ(PopsInFlight(), 0);
  }
  // The last cases pay nothing, so the file has to hold the total left by the earlier ones: 25 +
  // 24 + 100 + 90 + 30 = 269.
  EXPECT_NE(ReadFile(SaveFile("GameSave")).find("\"currency\": " + std::to_string(data->currency)), std::string::npos)
      << ReadFile(SaveFile("GameSave"));
}

TEST_F(MoneyTest, APopCurvesFromItsStartToTheIconAndIsRestoredWhenItLands) {
  Start();
  popTemplate->transform()->SetLocalScale(glm::vec3(1.5f));
  // The three copies made at the start still have the old scale. Emptying the list forces a new
  // copy, which takes the 1.5 set just above.
  pops->popTypes[0].pool.clear();  // the next pop is a fresh copy of the rescaled template
  flow->AddMoney(10, 1, {100, 200}, false);
  ASSERT_EQ(Pool().size(), 1u);
  engine::Transform* pop = Pool()[0].Transform.get();
  EXPECT_EQ(glm::vec2(pop->position()), glm::vec2(100, 200));
  EXPECT_EQ(pop->localScale(), glm::vec3(0.0f)) << "it grows in from nothing";

  host.RunSeconds(0.5f);
  const glm::vec3 mid = pop->position();
  EXPECT_GT(glm::distance(mid, glm::vec3(100, 200, 0)), 10.0f);
  EXPECT_GT(glm::distance(mid, glm::vec3(kIcon, 0)), 10.0f);
  // Full size is at least 0.75 * 1.5 = 1.125. A growth that ignored the template's scale would
  // stop at 1 and fail here.
  EXPECT_GT(pop->localScale().x, 1.0f) << "grown towards 0.75..1 of its own scale";
  EXPECT_TRUE(pop->gameObject()->activeSelf());

  LandAll();
  EXPECT_FALSE(pop->gameObject()->activeSelf());
  EXPECT_LT(glm::distance(pop->position(), glm::vec3(kIcon, 0)), 0.01f);
  EXPECT_EQ(pop->localScale(), glm::vec3(1.5f)) << "its own scale is back for the next flight";
  EXPECT_EQ(data->currency, 10);
}

TEST_F(MoneyTest, FloatingPopsRiseFirstThenFlyToTheIcon) {
  Start();
  flow->AddMoney(9, 3, {200, 300}, true);
  host.RunSeconds(0.51f);  // the first pop has risen; its flight to the icon waits 0.02 s
  const glm::vec3 risen = Pool()[0].Transform->position();
  EXPECT_FLOAT_EQ(risen.x, 200.0f);
  // Integer division drops the fraction: 960 * 2 / 100 is 19 and 960 * 9 / 100 is 86, so the pop
  // must stand between y = 319 and y = 386.
  constexpr int kLeast = 960 * 2 / 100, kMost = 960 * 9 / 100;  // whole pixels
  EXPECT_GE(risen.y, 300.0f + kLeast) << "rose by 2..9 % of the screen height";
  EXPECT_LE(risen.y, 300.0f + kMost);
  EXPECT_EQ(data->currency, 0);
  host.RunSeconds(0.6f);
  EXPECT_EQ(data->currency, 9);
  EXPECT_EQ(PopsInFlight(), 0);
  for (auto& p : Pool()) EXPECT_LT(glm::distance(p.Transform->position(), glm::vec3(kIcon, 0)), 0.01f);
}

TEST_F(MoneyTest, ThePopPoolGrowsWhenEveryCopyIsInFlightAndKeepsItsCopies) {
  Start();
  ASSERT_EQ(Pool().size(), 3u);
  for (auto& p : Pool()) {
    EXPECT_FALSE(p.Transform->gameObject()->activeSelf());
    EXPECT_EQ(p.Transform->parent(), pops->transform());
    EXPECT_TRUE(p.templateObject);
  }
  flow->AddMoney(10, 10, {100, 200}, false);
  // Three copies were idle, so seven are added to serve ten pops at once.
  EXPECT_EQ(Pool().size(), 10u);
  EXPECT_EQ(PopsInFlight(), 10);
  LandAll();
  EXPECT_EQ(Pool().size(), 10u) << "copies are never destroyed";
  flow->AddMoney(4, 4, {100, 200}, false);
  EXPECT_EQ(Pool().size(), 10u) << "idle copies are taken first";
  EXPECT_EQ(PopsInFlight(), 4);
  EXPECT_TRUE(Pool()[0].Transform->gameObject()->activeSelf()) << "in pool order";
}

TEST_F(MoneyTest, PopKindsAreLookedUpByNameAndConfiguredOnce) {
  Start();
  EXPECT_TRUE(pops->GetPopFromPool("MoneyUI").Transform);
  EXPECT_THROW(pops->GetPopFromPool("Coins"), std::out_of_range);

  auto* other = GameObject::Create("OtherPops");
  other->SetActive(false);
  auto* twice = other->AddComponent<PopManager>();
  twice->popTypes = {pops->popTypes[0], pops->popTypes[0]};
  // The copied entries still point at the pops of the first manager; they are dropped so that the
  // second one starts without them.
  for (auto& t : twice->popTypes) t.pool.clear();
  // Start is called by hand on an inactive object, so the exception reaches this line instead of
  // being thrown inside a step. Two kinds of the same name are refused, as the lookup by name
  // could not tell them apart.
  EXPECT_THROW(twice->Start(), std::invalid_argument);
}

TEST_F(MoneyTest, APickupGrowsOnItsStartPointAndIsCollectableOnlyAfterItsHop) {
  Start();
  game->IncomeParameter = 1.5f;
  auto* drop = GameObject::Create("DropPoint");
  drop->transform()->SetPosition({1, 0, 20});
  drop->transform()->SetEulerAngles({0, 90, 0});
  Money* m = MakePickup(0);
  // A scale other than 1 beforehand shows that SetUp sets the size itself: the pickup begins at 0
  // and ends at 1, not at its former 2.
  m->transform()->SetLocalScale(glm::vec3(2.0f));

  m->SetUp(drop->transform(), 20);
  // The worth given is multiplied by the income: 20 * 1.5 = 30. The 0 from MakePickup is
  // overwritten.
  EXPECT_FLOAT_EQ(m->Amount, 30.0f);
  EXPECT_FALSE(m->_collider->enabled());
  EXPECT_EQ(m->transform()->parent(), nullptr);
  EXPECT_LT(glm::distance(m->transform()->position(), glm::vec3(1, 0, 20)), 1e-5f);
  EXPECT_NEAR(m->transform()->eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(m->transform()->localScale(), glm::vec3(0.0f));
  host.RunSeconds(0.2f);
  EXPECT_NEAR(m->transform()->localScale().x, 0.5f, 0.05f) << "linear growth over 0.4 s";
  host.RunSeconds(0.25f);
  EXPECT_EQ(m->transform()->localScale(), glm::vec3(1.0f));

  // The checks close in on the end of the hop: 0.45 s after the jump the collider is still off,
  // and at 0.55 s it is on and the pickup lies exactly on its target.
  m->JumpToTargetPoint({2, 0, 22});
  host.RunSeconds(0.25f);
  EXPECT_GT(m->transform()->position().y, 0.9f) << "at the top of its hop";
  EXPECT_FALSE(m->_collider->enabled());
  host.RunSeconds(0.2f);
  EXPECT_FALSE(m->_collider->enabled()) << "still in the air";
  host.RunSeconds(0.1f);
  EXPECT_TRUE(m->_collider->enabled());
  EXPECT_LT(glm::distance(m->transform()->position(), glm::vec3(2, 0, 22)), 1e-5f);
}

TEST_F(MoneyTest, ACollectedPickupPaysItsWholeWorthOnceAndGoesBackToThePool) {
  MakePool();
  Start();
  for (float worth : {25.0f, 29.9f}) {
    SCOPED_TRACE(worth);
    const int before = data->currency;
    Money* m = SpawnPickup(worth);
    m->Collect();
    m->Collect();  // a second contact in the same step
    EXPECT_FALSE(m->gameObject()->activeSelf());
    EXPECT_FALSE(m->_collider->enabled());
    EXPECT_EQ(Stellkit::ManagerPool::IdleCount(pickupTemplate->gameObject()), 1u);
    EXPECT_EQ(PopsInFlight(), 1) << "one pop, curved";
    LandAll();
    // The fraction is cut, not rounded: 29.9 pays 29. A second payment from the repeated Collect
    // would show here as double the amount.
    EXPECT_EQ(data->currency - before, static_cast<int>(worth));
  }
}

TEST_F(MoneyTest, PickupsLeftOnTheRoadReturnToThePoolAtTheNextLevel) {
  MakePool();
  Start();
  Money* lying = SpawnPickup(10);
  Money* idle = SpawnPickup(10);
  // Given back before the sweep, so the signal meets a pickup that is already idle; handing it in
  // again would make the idle count 3.
  Stellkit::ManagerPool::Pool(idle);
  // Held by a Ref because it turns false once the object is destroyed, while a raw pointer would
  // be left dangling.
  engine::Ref<Money> placedByHand = MakePickup(10);  // not from the pool: it is destroyed
  Signals::GameSignal::OnAllMoneyReturnToPool().Raise();
  host.Step();
  EXPECT_FALSE(lying->gameObject()->activeSelf());
  EXPECT_EQ(Stellkit::ManagerPool::IdleCount(pickupTemplate->gameObject()), 2u) << "each given back once";
  EXPECT_FALSE(placedByHand);
  EXPECT_EQ(PopsInFlight(), 0);
  EXPECT_EQ(data->currency, 0) << "swept money pays nothing";
}

TEST_F(MoneyTest, ARecycledPickupIsNotMadeCollectableByItsEarlierHop) {
  MakePool();
  Start();
  auto* drop = GameObject::Create("DropPoint");
  Money* m = SpawnPickup(10);
  m->SetUp(drop->transform(), 10);
  m->JumpToTargetPoint({0, 0, 3});
  host.RunSeconds(0.2f);
  m->LevelEndMoneyReturnPool();  // swept mid-hop, then dropped again at once
  // The pool must hand out the very same object, otherwise the old hop and the new drop would
  // belong to different pickups and the test would show nothing.
  ASSERT_EQ(SpawnPickup(10), m);
  m->SetUp(drop->transform(), 10);
  // The first hop began 0.2 s before the sweep and takes about 0.5 s, so its end falls inside this
  // wait. The new growth of 0.4 s is over by then as well.
  host.RunSeconds(0.45f);
  EXPECT_FALSE(m->_collider->enabled()) << "the old hop would have ended by now";
  EXPECT_EQ(m->transform()->localScale(), glm::vec3(1.0f)) << "the new grow ran";
}

}  // namespace
