// Analytics: one JSON line per level event in the data folder, logged; failures are logged
// and reported, never fatal.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "TestScene.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/analytics/Analytics.h"

namespace {

// Level events are written to a throwaway data folder and read back as parsed JSON, while a log
// capture shows what was reported. Setup redirects the engine's data path to a folder of this
// process, and teardown puts the old path back before deleting it. The failure tests put a folder
// or a link where the file belongs, then check the false result and the log.
class AnalyticsFixture : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    saved = engine::Application::persistentDataPath();
    dir = std::filesystem::temp_directory_path() / ("zarnick-analytics-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::Application::SetPersistentDataPath(dir / "data");  // not there yet: made on the first write
  }
  void TearDown() override {
    engine::Application::SetPersistentDataPath(saved);
    std::filesystem::remove_all(dir);
    SceneTest::TearDown();
  }
  std::vector<nlohmann::json> Lines() {
    std::vector<nlohmann::json> out;
    std::ifstream in(engine::Analytics::FilePath());
    // Parsing each line by itself enforces the format: an event spread over two lines would make
    // parse throw. A missing file simply gives an empty list.
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  std::filesystem::path saved, dir;
};

TEST_F(AnalyticsFixture, EachEventIsOneJsonLineInTheDataFolderAndALogLine) {
  // The capture has to exist before the events, since it is what the log checks at the end read.
  engine::LogCapture log;
  host.RunFrames(30);
  EXPECT_TRUE(engine::Analytics::LevelStart(1));
  EXPECT_TRUE(engine::Analytics::LevelComplete(1));
  EXPECT_TRUE(engine::Analytics::LevelStart(2));
  EXPECT_EQ(engine::Analytics::FilePath(), dir / "data" / "analytics.jsonl");
  auto lines = Lines();
  // Stops the test here if lines are missing, because the indexing below would run past the end.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "level_start");
  EXPECT_EQ(lines[1]["event"], "level_complete");
  EXPECT_EQ(lines[2]["level"], 2);
  // 30 frames ran before the first event, and 30 steps of 1/60 s give 0.5 s.
  EXPECT_NEAR(lines[0]["time"].get<double>(), 0.5, 1e-6);
  // The wall-clock time differs on every run, so only its length is compared.
  EXPECT_EQ(lines[0]["utc"].get<std::string>().size(), 20u);
  EXPECT_TRUE(log.Contains("Analytics: level_start level 1"));
  EXPECT_TRUE(log.Contains("Analytics: level_complete level 1"));
}

TEST_F(AnalyticsFixture, AWriteFailureIsLoggedAndLosesNothingElse) {
  // This first event creates the data folder and the file that the next steps replace.
  ASSERT_TRUE(engine::Analytics::LevelStart(4));
  // The log file's place is taken by a folder: it cannot be opened for writing.
  std::filesystem::remove(engine::Analytics::FilePath());
  std::filesystem::create_directories(engine::Analytics::FilePath());
  engine::LogCapture log;
  // The result speaks for the file alone: it is false although the event still reaches the log.
  EXPECT_FALSE(engine::Analytics::LevelComplete(4));
  EXPECT_TRUE(log.Contains("Analytics: could not write " + engine::Analytics::FilePath().string()));
  EXPECT_TRUE(log.Contains("Analytics: level_complete level 4")) << "still logged";

  std::filesystem::remove_all(engine::Analytics::FilePath());
  EXPECT_TRUE(engine::Analytics::LevelStart(5));
  // Only level 5 is left. The first record went with the deleted file and the failed one was not
  // kept for later, so writing resumes without a backlog.
  ASSERT_EQ(Lines().size(), 1u);
}

TEST_F(AnalyticsFixture, ALinkPlantedAtTheLogsNameIsNotFollowed) {
  // No event has been written yet, so the folder that will hold the link must be made by hand.
  std::filesystem::create_directories(dir / "data");
  {
    std::ofstream(dir / "victim.txt") << "keep";
  }
  std::filesystem::create_symlink(dir / "victim.txt", engine::Analytics::FilePath());
  engine::LogCapture log;
  EXPECT_FALSE(engine::Analytics::LevelStart(1));
  EXPECT_TRUE(log.Contains("Analytics: could not write " + engine::Analytics::FilePath().string()));
  std::ifstream in(dir / "victim.txt");
  // The target must be neither appended to nor truncated, so its whole content is compared.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

}  // namespace
