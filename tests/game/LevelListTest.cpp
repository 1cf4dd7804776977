// The level list builds a template when it is first asked for: reading the list builds none,
// a broken template is reported once when it comes up (naming the list, the member and the
// file), the game ends with that reason instead of waiting for a level that never comes, and
// the save repair judges the best jackpot stage without building levels it need not.
#include <nlohmann/json.hpp>

#include <functional>

#include "GameTestScene.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "flow/GameManager.h"
#include "flow/SaveRepair.h"
#include "flow/Signals.h"

namespace {

namespace fs = std::filesystem;
using namespace Project::Zarnick;

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }

std::vector<std::string> Problems(const engine::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& e : log.Entries())
    if (e.type == engine::LogType::Error) out.push_back(e.message);
  return out;
}

bool Mentions(const std::string& line, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (line.find(w) == std::string::npos) return false;
  return true;
}

// The game fixtures copied, so that a test can damage them.
class LevelList : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    assets = dataDir / "assets";
    fs::copy(gametest::GameFixtures(), assets, fs::copy_options::recursive);
    engine::Assets::SetRoot(assets);
  }
  void TearDown() override {
    engine::Application::ResetQuit();
    GameTest::TearDown();
  }
  fs::path assets;
};

TEST_F(LevelList, ATemplateIsBuiltWhenFirstAskedForAndKept) {
  auto* levels = engine::Assets::Get<LevelData>("Levels5");
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->levelTemplates.size(), 5u);
  for (const auto& t : levels->levelTemplates) EXPECT_FALSE(t.loaded()) << t.name();
  EXPECT_EQ(LevelData::PlayProblem(levels), "") << "a list of files that are there builds nothing to be judged";
  for (const auto& t : levels->levelTemplates) EXPECT_FALSE(t.loaded()) << t.name();

  LevelEntity* third = levels->levelTemplates[3].get();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->gameObject()->name, "Level_3");
  EXPECT_EQ(levels->levelTemplates[3].get(), third);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(levels->levelTemplates[i].loaded(), i == 3) << i;
  EXPECT_EQ(engine::Assets::LoadTemplate("Level_3"), third->gameObject()) << "the asset store's own template";
}

TEST_F(LevelList, ABrokenTemplateIsReportedOnceWhenItComesUp) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;  // given the template file
    bool knownAtRead;                             // the list's load already says so
    std::vector<const char*> mustMention;         // in the line about the list's member
  };
  const Case cases[] = {
      {"cut short",
       [](const fs::path& f) { Write(f, R"({"name": "Level_2", "comp)"); },
       false,
       {"Levels5.json", "levelTemplates[2]", "Level_2.json", "not valid JSON"}},
      {"no level on its root",
       [](const fs::path& f) { Write(f, R"({"name": "Level_2", "children": [{"name": "Road"}]})"); },
       false,
       {"Levels5.json", "levelTemplates[2]", "Level_2", "has no LevelEntity"}},
      {"not an object",
       [](const fs::path& f) { Write(f, "[1, 2]"); },
       false,
       {"Levels5.json", "levelTemplates[2]", "Level_2.json", "expected an object node"}},
      {"the file gone", [](const fs::path& f) { fs::remove(f); }, true, {"Levels5.json", "levelTemplates[2]", "Level_2"}},
  };
  const std::string pristine = ReadFile(assets / "prefabs" / "Level_2.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Assets::UnloadAll();
    engine::Assets::ClearErrors();
    Write(assets / "prefabs" / "Level_2.json", pristine);
    c.damage(assets / "prefabs" / "Level_2.json");
    engine::Assets::SetRoot(assets);  // the file index is read again

    engine::LogCapture log;
    auto* levels = engine::Assets::Get<LevelData>("Levels5");
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->levelTemplates.size(), 5u) << "the list keeps its order and length";
    EXPECT_EQ(levels->levelTemplates[2].missing(), c.knownAtRead);
    EXPECT_EQ(Problems(log).size(), c.knownAtRead ? 1u : 0u) << "nothing is built yet";
    // A start on another level is not held up by this one, unless its file is not there at all.
    EXPECT_EQ(LevelData::PlayProblem(levels, 1).empty(), !c.knownAtRead);

    EXPECT_EQ(levels->levelTemplates[2].get(), nullptr);
    EXPECT_FALSE(levels->levelTemplates[2]);
    const std::vector<std::string> problems = Problems(log);
    ASSERT_FALSE(problems.empty());
    bool named = false;
    for (const std::string& p : problems) named = named || Mentions(p, {"levelTemplates[2]", "Level_2"});
    EXPECT_TRUE(named) << "a line names the member and the template";
    const std::string problem = LevelData::PlayProblem(levels, 2);
    for (const char* w : c.mustMention) EXPECT_NE(problem.find(w), std::string::npos) << w << " in: " << problem;
    EXPECT_EQ(Problems(log).size(), problems.size()) << "asking again reports nothing new";
    EXPECT_NE(levels->levelTemplates[3].get(), nullptr) << "the others still build";
  }
}

TEST_F(LevelList, TheGameEndsWithTheReasonWhenTheNextLevelDoesNotBuild) {
  Write(assets / "prefabs" / "Level_1.json", "{");
  engine::Assets::SetRoot(assets);
  auto* go = engine::GameObject::Create("GameManager");
  go->SetActive(false);
  auto* gm = go->AddComponent<GameManager>();
  gm->gameData = engine::Assets::Get<GameData>("GameData");
  gm->levelData = engine::Assets::Get<LevelData>("Levels2");
  go->SetActive(true);
  host.Step();
  ASSERT_TRUE(gm->cLevel) << "the tutorial builds";
  EXPECT_EQ(GameManager::stopProblem, "");
  EXPECT_FALSE(engine::Application::QuitRequested());

  Signals::GameSignal::OnNextLevel().Raise();
  EXPECT_FALSE(gm->cLevel);
  EXPECT_TRUE(engine::Application::QuitRequested()) << "no level would ever begin";
  EXPECT_TRUE(Mentions(GameManager::stopProblem, {"Levels2.json", "levelTemplates[1]", "Level_1.json", "not valid JSON"}))
      << GameManager::stopProblem;
  const auto saved = nlohmann::json::parse(ReadFile(SaveFile("GameSave")));
  EXPECT_EQ(saved["playerLevel"], 1) << "the progress up to here is kept";
  host.Step();  // nothing is left half-made to trip over
}

// Level_0 ends in cubes 0..2 and Level_1 in cube 5: the best stage is judged by the level about
// to be played first, and only a stage beyond it builds the others.
TEST_F(LevelList, TheBestStageRepairBuildsOnlyWhatItMust) {
  auto cubes = [](std::string name, std::initializer_list<int> indices) {
    nlohmann::json children = nlohmann::json::array();
    for (int i : indices)
      children.push_back(
          {{"name", "Cube" + std::to_string(i)}, {"components", {{{"type", "JackpotCube"}, {"fields", {{"Index", i}}}}}}});
    return nlohmann::json{{"name", name}, {"components", {{{"type", "LevelEntity"}}}}, {"children", children}}.dump();
  };
  struct Case {
    int stored;
    int repaired;
    bool buildsTheOther;
  };
  const Case cases[] = {{0, 0, false}, {2, 2, false}, {4, 4, true}, {5, 5, true}, {6, 5, true}, {1000000, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    engine::Assets::UnloadAll();
    engine::Assets::ClearErrors();
    Write(assets / "prefabs" / "Level_0.json", cubes("Level_0", {0, 1, 2}));
    Write(assets / "prefabs" / "Level_1.json", cubes("Level_1", {5}));
    engine::Assets::SetRoot(assets);
    auto* data = engine::Assets::Get<GameData>("GameData");
    auto* levels = engine::Assets::Get<LevelData>("Levels2");
    ASSERT_TRUE(data && levels);
    data->jackpotStageIndex = c.stored;
    engine::LogCapture log;
    SaveRepair::Repair(*data, levels);
    EXPECT_EQ(data->jackpotStageIndex, c.repaired);
    EXPECT_EQ(log.Contains("jackpotStageIndex"), c.stored != c.repaired);
    EXPECT_EQ(levels->levelTemplates[1].loaded(), c.buildsTheOther);
  }
}

}  // namespace
