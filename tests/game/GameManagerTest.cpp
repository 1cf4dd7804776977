// The level cycle: level index with the tutorial skip, loading and replacing the level
// instance, and the currency that only GameManager changes.
#include <nlohmann/json.hpp>

#include <functional>

#include "GameTestScene.h"
#include "engine/Engine.h"
#include "flow/GameManager.h"
#include "flow/Signals.h"
#include "player/PlayerData.h"
#include "player/Purchase.h"

namespace {

using namespace Project::Zarnick;

struct Counter {
  int calls = 0;
  void Hit() { ++calls; }
};

class LevelFlow : public gametest::GameTest {
 protected:
  GameData* Data() { return engine::Assets::Get<GameData>("GameData"); }
  // A manager over the fixture's data; starts (and loads the level) on the first frame.
  GameManager* MakeManager(const char* levels, bool testLevel = false) {
    auto* go = engine::GameObject::Create("GameManager");
    go->SetActive(false);
    auto* gm = go->AddComponent<GameManager>();
    gm->gameData = Data();
    gm->levelData = engine::Assets::Get<LevelData>(levels);
    gm->TestLevel = testLevel;
    go->SetActive(true);
    host.Step();
    return gm;
  }
  nlohmann::json Saved() { return nlohmann::json::parse(ReadFile(SaveFile("GameSave"))); }
  static std::string LevelName(const GameManager* gm) { return gm->cLevel ? gm->cLevel->gameObject()->name : "none"; }
};

TEST_F(LevelFlow, TutorialIsPlayedFirstAndThenLeftBehind) {
  auto* gm = MakeManager("Levels2");
  EXPECT_EQ(LevelName(gm), "Level_0(Clone)");
  EXPECT_EQ(gm->cLevel->transform()->position(), glm::vec3(0, 0, 0));
  engine::Ref<LevelEntity> first = gm->cLevel;

  Signals::GameSignal::OnNextLevel().Raise();
  EXPECT_FALSE(Data()->useTutorial);
  EXPECT_EQ(Data()->playerLevel, 1);
  EXPECT_EQ(LevelName(gm), "Level_1(Clone)");
  EXPECT_EQ(gm->cLevel->transform()->position(), glm::vec3(0, 0, 1));  // the template's own pose
  EXPECT_EQ(Saved()["playerLevel"], 1);
  EXPECT_EQ(Saved()["useTutorial"], false);
  // The old instance goes at the end of the frame.
  EXPECT_TRUE(first);
  host.Step();
  EXPECT_FALSE(first);
  EXPECT_EQ(engine::FindObjectsOfType<LevelEntity>().size(), 1u);
}

TEST_F(LevelFlow, TutorialAlreadyDoneSkipsToTemplateOneAndSaves) {
  Data()->useTutorial = false;
  auto* gm = MakeManager("Levels2");
  EXPECT_EQ(Data()->playerLevel, 1);  // the HUD then shows level 2
  EXPECT_EQ(LevelName(gm), "Level_1(Clone)");
  EXPECT_EQ(Saved()["playerLevel"], 1);
}

TEST_F(LevelFlow, CycleComingBackToTheTutorialSkipsOneLevelNumber) {
  Data()->useTutorial = false;
  Data()->playerLevel = 4;
  auto* gm = MakeManager("Levels5");
  EXPECT_EQ(LevelName(gm), "Level_4(Clone)");
  Signals::GameSignal::OnNextLevel().Raise();
  EXPECT_EQ(Data()->playerLevel, 6);
  EXPECT_EQ(LevelName(gm), "Level_1(Clone)");
  EXPECT_EQ(Saved()["playerLevel"], 6);
}

TEST_F(LevelFlow, SavedProgressIsReadWhenTheManagerIsCreated) {
  Data()->playerLevel = 3;
  Data()->Save();
  Data()->playerLevel = 0;  // as the asset would have it
  auto* gm = MakeManager("Levels5");
  EXPECT_EQ(Data()->playerLevel, 3);
  EXPECT_EQ(LevelName(gm), "Level_3(Clone)");
}

TEST_F(LevelFlow, LevelLoadedChannelFollowsThePlacedLevel) {
  Counter loaded;
  Signals::GameSignal::OnLevelLoadAndCalculateHighScore().AddListener(&loaded, &Counter::Hit);
  auto* gm = MakeManager("Levels2");
  EXPECT_EQ(loaded.calls, 1);
  gm->NextLevel();
  EXPECT_EQ(loaded.calls, 2);
  Signals::GameSignal::OnLevelLoadAndCalculateHighScore().RemoveListener(&loaded, &Counter::Hit);
}

TEST_F(LevelFlow, CurrencyIsSavedAtOnceAndShownOnce) {
  auto* gm = MakeManager("Levels5");
  const int earnedBefore = gm->cLevel->currency;
  Counter shown;
  Signals::DataSignal::OnShowCurrency().AddListener(&shown, &Counter::Hit);

  gm->AddCurrency(10);
  EXPECT_EQ(Data()->currency, 10);
  EXPECT_EQ(gm->cLevel->currency, earnedBefore + 10);
  EXPECT_EQ(shown.calls, 1);
  EXPECT_EQ(Saved()["currency"], 10);

  gm->DecreaseCurrency(4);
  EXPECT_EQ(Data()->currency, 6);
  EXPECT_EQ(gm->cLevel->currency, earnedBefore + 10);  // level earnings untouched
  EXPECT_EQ(shown.calls, 2);
  EXPECT_EQ(Saved()["currency"], 6);
  Signals::DataSignal::OnShowCurrency().RemoveListener(&shown, &Counter::Hit);
}

// Runs `during` inside the next frame, where coins land.
void DuringFrame(engine::HeadlessHost& host, const std::function<void()>& during) {
  const auto id = engine::Engine::AddStageHook(engine::FrameStage::Tweens, during);
  host.Step();
  engine::Engine::RemoveStageHook(id);
}

// A payoff lands many coins a frame: they are written once at the frame's end, and the level's
// end, the manager's end and a purchase in the same frame do not wait for it.
TEST_F(LevelFlow, EarningsOfAFrameAreSavedAtItsEndOrEarlierWhenTheGameStops) {
  auto* gm = MakeManager("Levels5");
  DuringFrame(host, [&] {
    for (int i = 0; i < 10; ++i) gm->AddCurrency(3);
    EXPECT_EQ(Data()->currency, 30);
    EXPECT_TRUE(Data()->savePending());
  });
  EXPECT_EQ(Saved()["currency"], 30);
  EXPECT_FALSE(Data()->savePending());

  DuringFrame(host, [&] {
    gm->AddCurrency(5);
    Signals::GameSignal::StopOnFinish().Raise();  // the level's end
    EXPECT_EQ(Saved()["currency"], 35);
    gm->AddCurrency(5);
    gm->gameObject()->SetActive(false);  // the game shutting down
    EXPECT_EQ(Saved()["currency"], 40);
  });

  // A purchase after this frame's coins: its journal's "before" is what is on disk.
  gm->gameObject()->SetActive(true);
  PlayerData player;
  player.savePath = "PlayerDataFlowTest";
  int journalBefore = -1, onDisk = -1;
  Purchase::afterWrite = [&](int step) {
    if (step != 1) return;
    journalBefore = nlohmann::json::parse(ReadFile(Purchase::JournalPath()))["currencyBefore"].get<int>();
    onDisk = Saved()["currency"].get<int>();
  };
  DuringFrame(host, [&] {
    gm->AddCurrency(10);
    EXPECT_TRUE(Purchase::Make(*gm, player, UpgradeType::Range, 20));
  });
  Purchase::afterWrite = nullptr;
  EXPECT_EQ(journalBefore, 50);
  EXPECT_EQ(onDisk, 50);
  EXPECT_EQ(Saved()["currency"], 30);
}

TEST_F(LevelFlow, TestLevelUsesThePlacedLevelOrNone) {
  auto* gm = MakeManager("Levels5", true);
  EXPECT_FALSE(gm->cLevel);
  gm->AddCurrency(7);  // only the saved total
  EXPECT_EQ(Data()->currency, 7);

  engine::Instantiate(engine::Assets::LoadTemplate("Level_2"));
  gm->LoadLevel();
  EXPECT_EQ(LevelName(gm), "Level_2(Clone)");
}

TEST_F(LevelFlow, ShortOrEmptyTemplateListsDoNotBreakTheFlow) {
  Data()->useTutorial = false;
  auto* one = MakeManager("Levels1");
  EXPECT_EQ(LevelName(one), "Level_3(Clone)");  // no template 1 to skip to: the only one plays
  EXPECT_EQ(Data()->playerLevel, 1);
  engine::DestroyImmediate(one->gameObject());

  auto* none = MakeManager("LevelsEmpty");
  EXPECT_FALSE(none->cLevel);
  none->NextLevel();
  EXPECT_FALSE(none->cLevel);
}

TEST_F(LevelFlow, EveryGameDataSetterRewritesTheFile) {
  GameData* d = Data();
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* member;
    nlohmann::json expected;
  };
  const Step steps[] = {
      {"UseTutorialDone", [&] { d->UseTutorialDone(); }, "useTutorial", false},
      {"VibrationIsActive", [&] { d->VibrationIsActive(false); }, "UseVibrate", false},
      {"SoundIsActive", [&] { d->SoundIsActive(false); }, "UseSound", false},
      {"SetJackpotStageIndex", [&] { d->SetJackpotStageIndex(3); }, "jackpotStageIndex", 3},
      {"AddCurrency", [&] { d->AddCurrency(5); }, "currency", 5},
      {"DecreaseCurrency", [&] { d->DecreaseCurrency(8); }, "currency", -3},
  };
  for (const auto& s : steps) {
    s.change();
    EXPECT_EQ(Saved()[s.member], s.expected) << s.what;
  }
  // Field order of the file is the declaration order.
  std::vector<std::string> keys;
  auto ordered = nlohmann::ordered_json::parse(ReadFile(SaveFile("GameSave")));
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"useTutorial", "UseVibrate", "UseSound", "playerLevel", "currency", "jackpotStageIndex"}));
}

}  // namespace
