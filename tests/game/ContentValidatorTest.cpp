// The content validator: the shipped assets pass, and each broken copy of them fails with the
// line that names the file, the member and the fault.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "GameTestScene.h"
#include "engine/Assets.h"
#include "engine/Reflection.h"
#include "flow/ContentValidator.h"

namespace {

namespace fs = std::filesystem;
using Project::Zarnick::ContentValidator;
using engine::Json;

// Each line is indented and ends with a line break, so a failed check prints the list of problems
// under its message; no problems give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

// A node of a template by the names of its children ("Gates/RedRate").
Json& Child(Json& node, const std::string& path) {
  // The walk keeps a pointer, as a reference cannot be moved on to the next node. What comes back
  // refers into the caller's own document, so a change made through it is part of what Edit writes
  // out.
  Json* at = &node;
  size_t start = 0;
  // For "Gates/RedRate" the first pass finds the slash at 5, takes "Gates" and goes on from 6; the
  // second finds no slash, takes "RedRate" to the end and leaves by the break below.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    Json* next = nullptr;
    // A child that has a name answers only to it; one without a name answers to its prefab. The
    // loop does not stop at a match, so of two children with the same name the last is taken.
    for (Json& c : (*at)["children"])
      if (c.value("name", std::string()) == name || (!c.contains("name") && c.value("prefab", std::string()) == name)) next = &c;
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation): thrown once, leaving the loop
    if (!next) throw std::runtime_error("no child " + name + " in " + path);
    at = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return *at;
}

// Takes the first component of the type and hands out its fields by reference, to be edited in
// place. A missing type throws instead of returning something empty, so a case whose asset has
// changed shape fails loudly instead of editing nothing.
Json& Fields(Json& node, const std::string& type) {
  for (Json& c : node["components"])
    if (c["type"] == type) return c["fields"];
  throw std::runtime_error("no component " + type);
}

// Gives each test its own copy of the shipped assets below the test's data folder, so that a test
// can break files freely. Read, Write and Edit take paths relative to that copy; the shipped
// folder itself is only read.
class ContentValidatorTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The copy's folder is itself called "assets", which is also how the expected lines begin.
    assets = dataDir / "copy" / "assets";
    // Only the parent is made here: the recursive copy creates the last folder itself, but not the
    // folders above it.
    fs::create_directories(assets.parent_path());
    fs::copy(ZARNICK_TEST_ASSETS, assets, fs::copy_options::recursive);
  }
  Json Read(const std::string& rel) { return Json::parse(std::ifstream(assets / rel)); }
  // The stream is a temporary that closes at the end of its statement, so the file is complete on
  // disk before the validator opens it.
  void Write(const std::string& rel, const Json& j) {
    fs::create_directories((assets / rel).parent_path());
    std::ofstream(assets / rel) << j.dump(1);
  }
  // Reads the whole file, lets the change work on the tree in memory and writes the tree back. If
  // the change throws, nothing is written and the file stays as it was.
  void Edit(const std::string& rel, const std::function<void(Json&)>& change) {
    Json j = Read(rel);
    change(j);
    Write(rel, j);
  }
  fs::path assets;
};

// Runs on the shipped folder itself, not on the copy, and prints every problem found, so a bad
// asset shows up here with its own line.
TEST_F(ContentValidatorTest, TheShippedAssetsPass) {
  const auto problems = ContentValidator::Validate(ZARNICK_TEST_ASSETS);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  // The asset store is left as it was found.
  EXPECT_EQ(engine::Assets::Root(), gametest::GameFixtures());
}

// One row of the table below: a single change to a single file and the line it has to cause. The
// changed and the reported file can differ: a stage list is edited under data, but the level or
// the prefab that uses it is the one named.
struct Broken {
  const char* what;
  const char* file;  // the file the change is made in
  std::function<void(Json&)> change;
  const char* reported;  // the file the line names
  const char* message;   // part of the line
};

// Every case starts from an unbroken copy and makes one change, so the line looked for can only
// come from that change.
TEST_F(ContentValidatorTest, EachBrokenCopyFailsWithItsOwnLine) {
  // Several cases rest on the shipped content. "Level_Gone" is expected at index 11, so the
  // shipped list must hold eleven levels; the Power entry must be at index 3 of the upgrade data;
  // the first scene object must have exactly one component. Changing such assets means changing
  // the numbers here too.
  const std::vector<Broken> cases = {
      {"one level only", "data/LevelData.json", [](Json& j) { j["fields"]["levelTemplates"] = Json::array({"Level_0"}); },
       "assets/data/LevelData.json", "fields.levelTemplates: needs at least two level templates"},
      {"a level that is not there", "data/LevelData.json", [](Json& j) { j["fields"]["levelTemplates"].push_back("Level_Gone"); },
       "assets/data/LevelData.json", "fields.levelTemplates[11]: asset \"Level_Gone\" not found"},
      {"a gate without its tag", "prefabs/gates/Gate.json", [](Json& j) { j["tag"] = "Untagged"; },
       "assets/prefabs/gates/Gate.json", "Gate: tag: a Gate's object must be tagged \"Gate\""},
      {"a tagged object without its component", "prefabs/levels/Level_1.json",
       [](Json& j) {
         // The new object has the tag and a trigger collider but neither of the two components the
         // tag calls for.
         Child(j, "Gates")["children"].push_back(Json::parse(
             R"({"name": "Bare", "tag": "Gate", "position": [0, 0, 20], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]})"));
       },
       "assets/prefabs/levels/Level_1.json", "Level_1/Gates/Bare: tag: an object tagged \"Gate\" needs a Gate and a GateSockets"},
      {"money the runner cannot collect", "prefabs/Money.json", [](Json& j) { j.erase("tag"); }, "assets/prefabs/Money.json",
       "Money: tag: a Money's object must be tagged \"Money\""},
      {"a target on a layer the shots do not search", "prefabs/targets/HexagonObstacle.json", [](Json& j) { j["layer"] = 3; },
       "assets/prefabs/targets/HexagonObstacle.json", "layer 3 is not in the RaycastLayerMask of the button \"Button\""},
      {"two cubes of one stage", "prefabs/jackpot/JackpotRow.json",
       [](Json& j) { Child(j, "JackpotCube_2")["overrides"][""]["JackpotCube"]["Index"] = 1; },
       "assets/prefabs/jackpot/JackpotRow.json",
       "JackpotRow/JackpotCube_2: JackpotCube.Index: the stage 1 is also the Index of \"JackpotCube_1\""},
      {"a cube without sockets", "prefabs/jackpot/JackpotCube.json",
       [](Json& j) { Fields(j, "JackpotCube")["Sockets"] = Json::array(); }, "assets/prefabs/jackpot/JackpotCube.json",
       "JackpotCube: JackpotCube.Sockets: a cube needs at least one socket"},
      {"a gate row without sockets", "prefabs/gates/Gate.json",
       [](Json& j) { Fields(j, "GateSockets")["Sockets"] = Json::array(); }, "assets/prefabs/gates/Gate.json",
       "Gate: GateSockets.Sockets: a gate row needs at least one socket"},
      {"a stage list a level can exhaust", "data/gates/PowerGateStages.json",
       [](Json& j) {
         // The whole list is replaced by a single row. The data file stays well formed; the fault
         // only shows where a level uses the list, so the line names Level_1 and the gate field
         // that refers to it.
         j["fields"]["NumberPowerSliderDataList"] = Json::parse(R"([{"ButtonBulletValue": 3, "SliderMaxValue": 6}])");
       },
       "assets/prefabs/levels/Level_1.json",
       "GateSlider._numberPowerSliderSO: the stage list \"PowerGateStages\" can run out in this level"},
      {"a middle gate number beyond the runner's row", "data/gates/MiddleGateStages.json",
       [](Json& j) { j["fields"]["NumberPowerSliderDataList"][0]["ButtonBulletValue"] = 8; },
       "assets/prefabs/gates/MiddleArea.json",
       "reaches the number 7, which adds 6 second-row sockets, but the runner's main row has only 4"},
      {"a slider stage that never fills", "data/gates/MiddleGateStages.json",
       [](Json& j) { j["fields"]["NumberPowerSliderDataList"][1]["SliderMaxValue"] = 0; },
       "assets/data/gates/MiddleGateStages.json",
       "fields.NumberPowerSliderDataList[1].SliderMaxValue: a slider maximum must be positive, is 0"},
      {"no entry for the power upgrade", "data/PlayerData.json", [](Json& j) { j["fields"]["upgradeData"].erase(3); },
       "assets/data/PlayerData.json", "fields.upgradeData: needs exactly one entry of type Power (3), has 0"},
      {"two entries for one socket direction", "data/PlayerSocketButtonBulletValueData.json",
       [](Json& j) { j["fields"]["playerSocketButtonBulletValueData"][1]["SocketDirection"] = 0; },
       "assets/data/PlayerSocketButtonBulletValueData.json", "needs exactly one entry of direction Up (0), has 2"},
      {"an empty upgrade table", "data/upgrades/RangeConfigData.json",
       [](Json& j) { j["fields"]["UpgradeDataList"] = Json::array(); }, "assets/data/upgrades/RangeConfigData.json",
       "fields.UpgradeDataList: an upgrade table needs at least one row"},
      {"a runner that stands still", "scenes/Main.json",
       [](Json& j) {
         // A scene holds a flat list of objects instead of one root with children, so Child does
         // not fit here. The default in the name lookup lets objects without a name be passed
         // over.
         for (Json& o : j["objects"])
           if (o.value("name", std::string()) == "Player") Fields(o, "PlayerMovement")["DefaultStartSpeed"] = 0;
       },
       "assets/scenes/Main.json", "Player: PlayerMovement.DefaultStartSpeed: a speed must be positive, is 0"},
      {"a scene object of a type that does not exist", "scenes/Main.json",
       [](Json& j) { j["objects"][0]["components"].push_back(Json::parse(R"({"type": "Teleporter"})")); },
       "assets/scenes/Main.json", "objects[0].components[1].type: unknown component type \"Teleporter\""},
      {"a press cadence of zero", "prefabs/shoot/Button.json",
       [](Json& j) { Fields(j, "ButtonBulletOnGateSocket")["timer"] = 0; }, "assets/prefabs/shoot/Button.json",
       "Button: ButtonBulletOnGateSocket.timer: a duration must be positive, is 0"},
      {"a slow zone that speeds up", "prefabs/targets/SlowDownObstacle.json",
       [](Json& j) { Fields(j, "Obstacle")["Multiplay"] = 0.5; }, "assets/prefabs/targets/SlowDownObstacle.json",
       "Obstacle.Multiplay: a slow-down zone needs a factor above 1"},
      {"a level without its jackpot row", "prefabs/levels/Level_2.json",
       [](Json& j) {
         auto& ch = j["children"];
         // remove_if only moves the kept children to the front; erase then cuts off what is left
         // at the end. Children without a prefab compare as an empty string and stay.
         ch.erase(
             std::remove_if(ch.begin(), ch.end(), [](const Json& c) { return c.value("prefab", std::string()) == "JackpotRow"; }),
             ch.end());
       },
       "assets/prefabs/levels/Level_2.json", "Level_2: the level has no jackpot row (Jackpot): nothing ends the run"},
      {"saws across the whole lane", "prefabs/levels/Level_5.json",
       [](Json& j) {
         // All three saws stand at z 14, so they count as one wall. Two of them are centred at
         // -2.1 and 2.1, just outside the lane's edges at -2 and 2, and the third at 0.7 between
         // them.
         Child(j, "Obstacles")["children"].push_back(
             Json::parse(R"({"prefab": "Saw", "name": "Saw_X", "position": [0.7, 0, 14]})"));
         Child(j, "Obstacles")["children"].push_back(
             Json::parse(R"({"prefab": "Saw", "name": "Saw_Y", "position": [-2.1, 0, 14]})"));
         Child(j, "Obstacles")["children"].push_back(
             Json::parse(R"({"prefab": "Saw", "name": "Saw_Z", "position": [2.1, 0, 14]})"));
       },
       "assets/prefabs/levels/Level_5.json", "this wall closes the whole lane (x from -2 to 2)"},
      {"a gate among the jackpot cubes", "prefabs/levels/Level_1.json",
       [](Json& j) { Child(j, "Gates/Range")["position"][2] = 100; }, "assets/prefabs/levels/Level_1.json",
       "Level_1/Gates/Range/GateRange: position: stands at z 100, among the jackpot cubes (the first is at z 94)"},
      {"a collectable below the shots", "prefabs/levels/Level_7.json",
       [](Json& j) {
         // The box alone spans 0.2 - 0.3 = -0.1 to 0.2 + 0.3 = 0.5. The line gives 0.20 to 0.80,
         // which is 0.3 higher: the validator counts in the height at which the collectable stands
         // in the level, not in the collider's own.
         Child(j, "Collectables/Collectable_B")["overrides"]["ThreeSockets"] =
             Json::parse(R"({"BoxCollider": {"center": [0, 0.2, 0], "size": [2.3, 0.6, 0.8]}})");
       },
       "assets/prefabs/levels/Level_7.json",
       "Level_7/Collectables/Collectable_B/ThreeSockets: BoxCollider: spans y 0.20 to 0.80, but the shots search at y"},
      {"collectables with nowhere to go", "prefabs/levels/Level_Collect.json",
       [](Json& j) {
         // The child is picked by its name here, not by its prefab as in the jackpot case, so
         // renaming it in the level would leave it in place and the case would fail.
         auto& ch = j["children"];
         ch.erase(
             std::remove_if(ch.begin(), ch.end(), [](const Json& c) { return c.value("name", std::string()) == "MiddleArea"; }),
             ch.end());
       },
       "assets/prefabs/levels/Level_Collect.json", "the level has collectables but no band stop (\"BandStopObj\")"},
      {"a positive gate showing red", "prefabs/gates/Gate.json", [](Json& j) { Child(j, "Red")["active"] = true; },
       "assets/prefabs/gates/Gate.json", "Gate/Red: active: the red look must start hidden"},
      {"a reference to a template that is not there", "prefabs/levels/Level_4.json",
       [](Json& j) { Child(j, "Gates/RedRate")["children"][0]["prefab"] = "GateMauve"; }, "assets/prefabs/levels/Level_4.json",
       "children[0].prefab: template \"GateMauve\" not found"},
  };
  // The spare copy lies beside the assets folder, not inside it, so it is neither validated nor
  // deleted with the broken one.
  const std::string pristine = (assets.parent_path() / "pristine").string();
  fs::copy(assets, pristine, fs::copy_options::recursive);
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    // The old folder has to go first: without an overwrite option the copy fails on files that
    // already exist, and the previous case's change must not carry over.
    fs::remove_all(assets);
    fs::copy(pristine, assets, fs::copy_options::recursive);
    // An exception from Child or Fields ends the whole test here, and the cases after it do not
    // run.
    Edit(c.file, c.change);
    const auto problems = ContentValidator::Validate(assets);
    // Other lines may appear as well, since one change can break more than one rule. The search
    // from position 0 makes the line start with the file, and the added colon and space make sure
    // that the whole path was matched.
    const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& l) {
      return l.rfind(std::string(c.reported) + ": ", 0) == 0 && l.find(c.message) != std::string::npos;
    });
    // A missing line is recorded without stopping, so one run shows every case that fails.
    EXPECT_TRUE(found) << "expected a line of " << c.reported << " with \"" << c.message << "\", got:\n" << Joined(problems);
  }
}

// The first argument stays the shipped folder while the named files lie in the copy, so the lines
// must be about the named files alone.
TEST_F(ContentValidatorTest, NamedFilesAreCheckedAgainstTheirOwnAssetFolder) {
  // A broken level outside the shipped folder, checked alone: its line, and only its lines.
  Edit("prefabs/levels/Level_4.json", [](Json& j) {
    // The result is not used: the call throws if the level has lost its LevelEntity, before
    // anything is concluded from the check.
    Fields(j, "LevelEntity");
    // The override belongs to this one drum in the level, so the drum's template is not changed
    // and the line gives the path down to Drum_A.
    Child(j, "Obstacles/Drum_A")["overrides"][""]["HexagonObstacle"]["Health"] = 0;
  });
  auto problems = ContentValidator::Validate(ZARNICK_TEST_ASSETS, {assets / "prefabs" / "levels" / "Level_4.json"});
  // The count must be settled before the first line is read, as indexing an empty list is
  // undefined.
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_EQ(problems[0],
            "assets/prefabs/levels/Level_4.json: Level_4/Obstacles/Drum_A: HexagonObstacle.Health: must be positive, is 0");

  // Level_5 is unchanged in the copy and must add nothing; the one line comes from the missing
  // file. That file lies outside the assets folder and is reported by its full path.
  problems =
      ContentValidator::Validate(ZARNICK_TEST_ASSETS, {assets / "prefabs" / "levels" / "Level_5.json", dataDir / "nowhere.json"});
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_EQ(problems[0], (dataDir / "nowhere.json").string() + ": no such file");

  // The text breaks off after a comma with both braces open, so it cannot be parsed.
  std::ofstream(assets / "data" / "GameData.json") << R"({"type": "GameData", "fields": {"playerLevel": -2,)";
  problems = ContentValidator::Validate(ZARNICK_TEST_ASSETS, {assets / "data" / "GameData.json"});
  ASSERT_FALSE(problems.empty());
  // Only the start of the first line is compared, which leaves the rest of the message, and any
  // further lines, open.
  EXPECT_EQ(problems[0].rfind("assets/data/GameData.json: not valid JSON", 0), 0u) << Joined(problems);
}

}  // namespace
