// Saved data objects: file location and exact format, where a load reads from and how it
// merges, and that a failed save or an unreadable file never costs the player's data.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <functional>
#include <vector>

#include "AutoSaveS.h"
#include "StellkitTest.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;
using Stellkit::AutoSaveS;

enum class Kind { Plain = 0, Gold = 3, Last = 7 };

struct Entry {
  ENGINE_RECORD(Entry, kind, level)
  Kind kind = Kind::Plain;
  int level = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

class SampleSave : public AutoSaveS {
  ENGINE_DATA_ASSET(SampleSave, AutoSaveS, flag, count, kind, entries, authoredOnly)
  STELLKIT_RUNTIME_DATA(flag, count, kind, entries)
  bool flag = true;
  int count = 5;
  Kind kind = Kind::Plain;
  std::vector<Entry> entries;
  int authoredOnly = 9;  // an asset field that is not marked: never saved
};
ENGINE_REGISTER_TYPE(SampleSave)

class AutoSave : public stellkittest::StellkitTest {
 protected:
  void SetUp() override {
    StellkitTest::SetUp();
    AutoSaveS::CreateSaveFolder();
    data.name = "Sample";
    data.savePath = "sample";
  }
  fs::path File() const { return dataDir / "QuorSave" / "sample.json"; }
  fs::path Legacy() const { return dataDir / "sample"; }
  std::vector<fs::path> CorruptCopies() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(File().parent_path()))
      if (e.path().filename().string().ends_with(".corrupt")) out.push_back(e.path());
    return out;
  }

  // The count on disk; -1 when the file is missing or not a save.
  int SavedCount(const fs::path& file) const {
    const auto j = engine::Json::parse(ReadFile(file), nullptr, false);
    return j.is_object() && j.contains("count") ? j["count"].get<int>() : -1;
  }

  SampleSave data;
};

TEST_F(AutoSave, SaveWritesIndentedOrderedJsonAndRemovesLegacyFile) {
  WriteFile(Legacy(), "{}");
  data.flag = false;
  data.count = -12;
  data.kind = Kind::Gold;
  data.entries = {{Kind::Last, 2}, {Kind::Plain, 0}};
  data.Save();

  EXPECT_EQ(data.fullSavePath(), dataDir.string() + "/QuorSave/sample.json");
  EXPECT_EQ(ReadFile(File()),
            "{\n"
            "  \"flag\": false,\n"
            "  \"count\": -12,\n"
            "  \"kind\": 3,\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"kind\": 7,\n"
            "      \"level\": 2\n"
            "    },\n"
            "    {\n"
            "      \"kind\": 0,\n"
            "      \"level\": 0\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_FALSE(fs::exists(Legacy()));
  EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

TEST_F(AutoSave, FirstRunKeepsAssetValuesAndWarns) {
  engine::LogCapture log;
  data.Load();
  EXPECT_TRUE(data.isLoaded);
  EXPECT_TRUE(log.Contains("Can Not Found Save:sample"));
  EXPECT_EQ(data.count, 5);
  EXPECT_TRUE(data.flag);

  data.Save();
  EXPECT_TRUE(fs::is_regular_file(File()));
}

TEST_F(AutoSave, LoadPrefersNewFileAndFallsBackToLegacy) {
  struct Case {
    const char* label;
    std::optional<std::string> newText, legacyText;
    int expected;
  };
  const Case cases[] = {
      {"legacy only", std::nullopt, R"({"count": 21})", 21},
      {"empty new file, legacy with content", "", R"({"count": 22})", 22},
      {"both", R"({"count": 23})", R"({"count": 99})", 23},
      {"both empty", "", "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(File());
    fs::remove(Legacy());
    if (c.newText) WriteFile(File(), *c.newText);
    if (c.legacyText) WriteFile(Legacy(), *c.legacyText);
    data.count = 5;
    data.Load();
    EXPECT_EQ(data.count, c.expected);
  }

  // After a load from the legacy file, the next save moves it to the new place.
  fs::remove(File());
  WriteFile(Legacy(), R"({"count": 31})");
  data.Load();
  data.Save();
  EXPECT_FALSE(fs::exists(Legacy()));
  data.count = 0;
  data.Load();
  EXPECT_EQ(data.count, 31);
}

TEST_F(AutoSave, LoadMergesExactlyTheMembersPresent) {
  data.entries = {{Kind::Gold, 1}};
  WriteFile(File(), R"({
    "Flag": false,
    "kind": 7,
    "entries": [{"kind": 3, "level": 4, "extra": 1}, {"level": 6}],
    "unknown": 12
  })");
  engine::LogCapture log;
  data.Load();
  EXPECT_TRUE(data.flag);   // a member differing in case only is not the field
  EXPECT_EQ(data.count, 5);  // absent: keeps its asset value
  EXPECT_EQ(data.kind, Kind::Last);
  EXPECT_EQ(data.entries, (std::vector<Entry>{{Kind::Gold, 4}, {Kind::Plain, 6}}));  // replaced, not merged
  EXPECT_TRUE(log.Contains("IsEnum:kind"));
  EXPECT_TRUE(log.Contains("jToken:entries"));
  EXPECT_FALSE(log.Contains("count"));

  WriteFile(File(), R"({"flag": false, "count": 8})");
  log.Clear();
  data.Load();
  EXPECT_FALSE(data.flag);
  EXPECT_EQ(data.count, 8);
  EXPECT_TRUE(log.Contains("other:flag"));

  data.Save();
  const std::string text = ReadFile(File());
  EXPECT_EQ(text.find("unknown"), std::string::npos);
  EXPECT_EQ(text.find("authoredOnly"), std::string::npos);
}

TEST_F(AutoSave, EnumerationsAndListsRoundTrip) {
  data.kind = Kind::Last;
  data.entries = {{Kind::Gold, 3}, {Kind::Last, -1}, {Kind::Plain, 0}};
  data.Save();
  SampleSave other;
  other.savePath = "sample";
  other.Load();
  EXPECT_EQ(other.kind, Kind::Last);
  EXPECT_EQ(other.entries, data.entries);
}

TEST_F(AutoSave, BadMemberStopsTheLoadThereAndKeepsTheFileAside) {
  const std::string text = R"({"flag": false, "count": "many", "kind": 3})";
  WriteFile(File(), text);
  engine::LogCapture log;
  data.Load();
  EXPECT_FALSE(data.flag);  // before the failing member: loaded
  EXPECT_EQ(data.count, 5);
  EXPECT_EQ(data.kind, Kind::Plain);  // after it: untouched
  EXPECT_TRUE(data.isLoaded);
  EXPECT_TRUE(log.Contains(File().string()));
  ASSERT_EQ(CorruptCopies().size(), 1u);
  EXPECT_EQ(ReadFile(CorruptCopies()[0]), text);
}

TEST_F(AutoSave, UnparsableFileIsKeptAsideOnceBeforeTheNextSave) {
  const std::string broken = "{\"count\": 4,";
  WriteFile(File(), broken);
  engine::LogCapture log;
  data.Load();
  EXPECT_EQ(data.count, 5);
  EXPECT_TRUE(log.Contains(File().string()));
  auto copies = CorruptCopies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string copyName = copies[0].filename().string();
  EXPECT_TRUE(copyName.starts_with("sample.json.")) << copyName;
  EXPECT_EQ(ReadFile(copies[0]), broken);

  data.Load();  // the same bad file again: no second copy
  EXPECT_EQ(CorruptCopies().size(), 1u);

  data.Save();
  EXPECT_EQ(ReadFile(copies[0]), broken);
  data.count = 0;
  data.Load();
  EXPECT_EQ(data.count, 5);

  // A legacy file that cannot be read is kept too, since the next save deletes it.
  fs::remove(File());
  WriteFile(Legacy(), "[1, 2]");
  data.Load();
  bool keptLegacy = false;
  for (const auto& e : fs::directory_iterator(dataDir))
    keptLegacy = keptLegacy || e.path().filename().string().starts_with("sample.");
  EXPECT_TRUE(keptLegacy);
}

TEST_F(AutoSave, FailedWriteLeavesTheOldFileWhole) {
  data.count = 1;
  data.Save();
  const std::string before = ReadFile(File());

  // A disk that fills up in the middle of the write: the file size limit cuts it short.
  data.entries.assign(50, Entry{Kind::Gold, 12345});
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  engine::LogCapture log;
  data.Save();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);

  EXPECT_TRUE(log.Contains("Sample:Save:" + File().string()));
  EXPECT_EQ(ReadFile(File()), before);
  EXPECT_FALSE(fs::exists(File().string() + ".tmp"));

  // The values stayed in memory and go out with the next save.
  data.Save();
  SampleSave other;
  other.savePath = "sample";
  other.Load();
  EXPECT_EQ(other.entries.size(), 50u);
}

TEST_F(AutoSave, TemporaryFileLeftByACrashIsIgnored) {
  data.count = 2;
  data.Save();
  // A crash after the temporary write and before the rename leaves this behind.
  WriteFile(File().string() + ".tmp", R"({"count": 77)");
  data.count = 0;
  data.Load();
  EXPECT_EQ(data.count, 2);
  // Left by processes that are gone: cleaned up; one of a process still running (pid 1) may be
  // in use and stays.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = File().string() + "." + std::to_string(gone) + "-0-0badf00d.tmp";
  const std::string live = File().string() + ".1-4-0badf00d.tmp";
  WriteFile(stale, R"({"count": 78)");
  WriteFile(live, R"({"count": 79)");
  data.count = 3;
  data.Save();
  EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  data.Load();
  EXPECT_EQ(data.count, 3);
}

// A link planted where a save writes never leads the write elsewhere: not at the temporary
// file's old fixed name, not at the file itself (replaced by the save, its target untouched).
TEST_F(AutoSave, LinksPlantedBesideTheFileAreNeverFollowed) {
  const fs::path victim = dataDir / "victim.txt";
  for (const std::string& place : {File().string() + ".tmp", File().string()}) {
    SCOPED_TRACE(place);
    WriteFile(victim, "keep");
    fs::remove(place);
    fs::create_symlink(victim, place);
    data.count = 41;
    data.Save();
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
    SampleSave other;
    other.savePath = "sample";
    other.Load();
    EXPECT_EQ(other.count, 41);
  }
}

// Two processes save the same file as fast as they can while a third reads it: every read is
// a whole save of one of them, and no temporary file is left.
TEST_F(AutoSave, TwoProcessesSavingAtOnceNeverSpoilEachOther) {
  for (int i = 0; i < 200; ++i) data.entries.push_back({Kind::Gold, i});  // a file of some size
  data.Save();
  std::vector<pid_t> writers;
  for (int w = 1; w <= 2; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < 300; ++i) {
        data.count = w * 1000 + i;
        data.Save();
      }
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  int reads = 0, bad = 0;
  std::string firstBad;
  auto running = [&] {
    for (pid_t& pid : writers) {
      if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) pid = 0;
    }
    return std::any_of(writers.begin(), writers.end(), [](pid_t p) { return p > 0; });
  };
  while (running()) {
    const std::string text = ReadFile(File());
    ++reads;
    const auto parsed = engine::Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("count") || parsed["entries"].size() != 200) {
      if (bad++ == 0) firstBad = text;
    }
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads; first:\n" << firstBad.substr(0, 200);
  const int last = engine::Json::parse(ReadFile(File()))["count"].get<int>();
  EXPECT_TRUE(last == 1299 || last == 2299) << last;
  for (const auto& e : fs::directory_iterator(File().parent_path()))
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

TEST_F(AutoSave, EnablingLoadsOnceWhenAutoLoadIsSet) {
  WriteFile(File(), R"({"count": 40})");
  auto* automatic = new SampleSave();
  automatic->name = "Auto";
  automatic->savePath = "sample";
  engine::Assets::Register(automatic);
  EXPECT_TRUE(automatic->isLoaded);
  EXPECT_EQ(automatic->count, 40);

  automatic->count = 41;
  automatic->OnEnable();  // already loaded: the change in memory stays
  EXPECT_EQ(automatic->count, 41);

  auto* manual = new SampleSave();
  manual->name = "Manual";
  manual->savePath = "sample";
  manual->autoLoad = false;
  engine::Assets::Register(manual);
  EXPECT_FALSE(manual->isLoaded);
  EXPECT_EQ(manual->count, 5);
}

TEST_F(AutoSave, ClearSaveDeletesOnlyTheFile) {
  data.ClearSave();  // nothing there: nothing happens
  data.count = 6;
  data.Save();
  WriteFile(Legacy(), R"({"count": 1})");
  data.ClearSave();
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_TRUE(fs::exists(Legacy()));
  EXPECT_EQ(data.count, 6);
}

TEST_F(AutoSave, DeveloperWarnings) {
  engine::LogCapture log;
  data.savePath = "  \t";
  data.OnValidate();
  EXPECT_TRUE(log.Contains("Please set savepath!:Sample"));

  data.savePath = "sample";
  log.Clear();
  data.OnValidate();
  data.OpenSaveFile();
  EXPECT_TRUE(log.Contains("Sample:file not exist:" + File().string()));
  EXPECT_EQ(log.Count(), 1u);
}

// Counts the writes that reach the file.
class CountedSave : public SampleSave {
 public:
  void Save() override {
    ++writes;
    SampleSave::Save();
  }
  int writes = 0;
};

// Runs `during` inside one whole frame, where the game's changes happen.
void InFrame(const std::function<void()>& during) {
  const auto id = engine::Engine::AddStageHook(engine::FrameStage::Tweens, during);
  engine::Engine::Frame(1.0f / 60.0f);
  engine::Engine::RemoveStageHook(id);
}

TEST_F(AutoSave, ChangesOfOneFrameAreWrittenOnceAtItsEnd) {
  CountedSave counted;
  counted.savePath = "sample";
  counted.count = 1;
  counted.SaveAtFrameEnd();  // outside a frame: at once
  EXPECT_EQ(counted.writes, 1);
  EXPECT_EQ(SavedCount(File()), 1);
  EXPECT_FALSE(counted.savePending());

  InFrame([&] {
    for (int i = 2; i <= 40; ++i) {
      counted.count = i;
      counted.SaveAtFrameEnd();
    }
    EXPECT_TRUE(counted.savePending());
    EXPECT_EQ(SavedCount(File()), 1);  // not yet
  });
  EXPECT_EQ(counted.writes, 2);
  EXPECT_EQ(SavedCount(File()), 40);
  EXPECT_FALSE(counted.savePending());

  InFrame([] {});  // nothing pending: nothing written
  EXPECT_EQ(counted.writes, 2);
}

// Each way the game can stop in the middle of a frame writes the pending change right there;
// the frame's end then has nothing left to write.
TEST_F(AutoSave, StopPathsWriteThePendingSaveAtOnce) {
  struct Case {
    const char* what;
    std::function<void(CountedSave&)> stop;
    bool writes;
  };
  const std::vector<Case> cases = {
      {"paused", [](CountedSave&) { engine::Application::pauseChanged().Dispatch(true); }, true},
      {"focus lost", [](CountedSave&) { engine::Application::focusChanged().Dispatch(false); }, true},
      {"quit", [](CountedSave&) { engine::Application::Quit(); }, true},
      {"disabled", [](CountedSave& c) { c.OnDisable(); }, true},
      {"saved", [](CountedSave& c) { c.Save(); }, true},
      {"resumed", [](CountedSave&) { engine::Application::pauseChanged().Dispatch(false); }, false},
      {"focus gained", [](CountedSave&) { engine::Application::focusChanged().Dispatch(true); }, false},
  };
  int value = 100;
  for (const auto& c : cases) {
    CountedSave counted;
    counted.savePath = "sample";
    int writesAfterStop = 0;
    ++value;
    InFrame([&] {
      counted.count = value;
      counted.SaveAtFrameEnd();
      c.stop(counted);
      EXPECT_EQ(SavedCount(File()) == value, c.writes) << c.what;
      writesAfterStop = counted.writes;
    });
    engine::Application::ResetQuit();
    EXPECT_EQ(SavedCount(File()), value) << c.what;
    EXPECT_EQ(counted.writes, 1) << c.what;
    EXPECT_EQ(writesAfterStop, c.writes ? 1 : 0) << c.what;
  }
}

// A crash in the middle of a frame loses that frame's changes and nothing before them.
TEST_F(AutoSave, CrashInAFrameLosesOnlyThatFramesChanges) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InFrame([&] {
      data.count = 7;
      data.SaveAtFrameEnd();
    });
    InFrame([&] {
      data.count = 8;
      data.SaveAtFrameEnd();
      ::_exit(0);
    });
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(SavedCount(File()), 7);
}

TEST_F(AutoSave, AnObjectGoneBeforeTheFrameEndsIsNotTouched) {
  InFrame([&] {
    auto* gone = new SampleSave();
    gone->savePath = "sample";
    gone->count = 3;
    gone->SaveAtFrameEnd();
    delete gone;  // freed without being disabled: its entry goes with it
    data.count = 4;
    data.SaveAtFrameEnd();
  });
  EXPECT_EQ(SavedCount(File()), 4);
}

TEST_F(AutoSave, SaveFolderCreationIsRepeatable) {
  fs::remove_all(dataDir / "QuorSave");
  AutoSaveS::CreateSaveFolder();
  AutoSaveS::CreateSaveFolder();
  EXPECT_TRUE(fs::is_directory(dataDir / "QuorSave"));
}

}  // namespace
