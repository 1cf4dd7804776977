// Saves that survive a crash at any moment: a child process saves the game's three data
// objects in a tight loop and is killed with SIGKILL at random moments. After every kill each
// save file must load cleanly and hold one whole generation: the one last saved, or the one
// whose save was under way when the child died.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "Reliability.h"
#include "engine/Log.h"
#include "flow/GameData.h"
#include "player/PlayerData.h"
#include "player/PlayerSocketButtonBulletValueData.h"

namespace {

namespace fs = std::filesystem;
using namespace Project::Zarnick;

constexpr int kObjects = 3;

// Written by the child, read by the parent after the child is gone (a shared anonymous page
// outlives the process that wrote it).
struct Progress {
  std::atomic<int> started[kObjects];  // generation whose save began last
  std::atomic<int> done[kObjects];     // generation whose save returned last
  std::atomic<int> ready;              // the child has loaded and is saving
  std::atomic<long> saves;
};

// The three objects, filled from one generation number so that any mix of two generations
// inside one file shows.
struct Saves {
  GameData game;
  PlayerData player;
  PlayerSocketButtonBulletValueData sockets;

  Saves() {
    game.name = "GameData";
    game.savePath = "GameData";
    player.name = "PlayerData";
    player.savePath = "PlayerData";
    sockets.name = "PlayerSocketButtonBulletValueData";
    sockets.savePath = "PlayerSocketButtonBulletValueData";
  }
  Stellkit::AutoSaveS& Object(int i) {
    if (i == 0) return game;
    if (i == 1) return player;
    return sockets;
  }

  void Fill(int i, int gen) {
    if (i == 0) {
      game.currency = gen;
      game.playerLevel = gen / 3;
      game.jackpotStageIndex = gen % 5;
      game.useTutorial = gen == 0;
      game.UseSound = gen % 2 == 0;
      game.UseVibrate = gen % 3 != 0;
    } else if (i == 1) {
      player.upgradeData.clear();
      for (int t = 0; t < 4; ++t) player.upgradeData.push_back({static_cast<UpgradeType>(t), gen + t});
    } else {
      // The length changes with the generation, so a file cut short or mixed differs in size too.
      sockets.playerSocketButtonBulletValueData.clear();
      for (int d = 0; d <= gen % 4; ++d)
        sockets.playerSocketButtonBulletValueData.push_back({static_cast<SocketDirection>(d), gen * 2 + d});
    }
  }

  // The generation object `i` holds, or -1 when its fields are not one whole generation.
  int Generation(int i) {
    const int gen =
        i == 0 ? game.currency
        : i == 1
            ? (player.upgradeData.empty() ? -1 : player.upgradeData[0].level)
            : (sockets.playerSocketButtonBulletValueData.empty() ? -1 : sockets.playerSocketButtonBulletValueData[0].Value / 2);
    if (gen < 0) return -1;
    Saves expected;
    expected.Fill(i, gen);
    if (i == 0) {
      const GameData& a = game;
      const GameData& b = expected.game;
      const bool same = a.currency == b.currency && a.playerLevel == b.playerLevel &&
                        a.jackpotStageIndex == b.jackpotStageIndex && a.useTutorial == b.useTutorial &&
                        a.UseSound == b.UseSound && a.UseVibrate == b.UseVibrate;
      return same ? gen : -1;
    }
    if (i == 1) {
      if (player.upgradeData.size() != expected.player.upgradeData.size()) return -1;
      for (size_t k = 0; k < player.upgradeData.size(); ++k)
        if (player.upgradeData[k].type != expected.player.upgradeData[k].type ||
            player.upgradeData[k].level != expected.player.upgradeData[k].level)
          return -1;
      return gen;
    }
    const auto& got = sockets.playerSocketButtonBulletValueData;
    const auto& want = expected.sockets.playerSocketButtonBulletValueData;
    if (got.size() != want.size()) return -1;
    for (size_t k = 0; k < got.size(); ++k)
      if (got[k].SocketDirection != want[k].SocketDirection || got[k].Value != want[k].Value) return -1;
    return gen;
  }
};

// The child: load what the last run left (as the game does at start), then save newer
// generations as fast as it can until it is killed.
[[noreturn]] void SaveUntilKilled(Progress* progress) {
  Saves s;
  for (int i = 0; i < kObjects; ++i) s.Object(i).Load();
  int gen = s.game.currency;
  progress->ready.store(1);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < giveUp) {
    ++gen;
    for (int i = 0; i < kObjects; ++i) {
      s.Fill(i, gen);
      progress->started[i].store(gen);
      s.Object(i).Save();
      progress->done[i].store(gen);
      progress->saves.fetch_add(1);
    }
  }
  ::_exit(3);  // never killed: the parent reports it
}

class CrashSafety : public reliability::DataFolderTest {
 protected:
  // tmpfs where there is one: a flush costs nothing there, so the kills spread over the steps
  // of a save instead of piling up in the wait for the disk. The renames are the same.
  fs::path Base() const override {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return DataFolderTest::Base();
  }
  void SetUp() override {
    DataFolderTest::SetUp();
    Stellkit::AutoSaveS::CreateSaveFolder();
    void* page = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    progress = new (page) Progress();
    engine::Log::SetConsoleEnabled(false);  // the children's first-run lines are expected noise
    StartSpawner();
  }
  void TearDown() override {
    StopSpawner();
    engine::Log::SetConsoleEnabled(true);
    if (progress) ::munmap(progress, sizeof(Progress));
    DataFolderTest::TearDown();
  }

  // Children come from a small process forked before the test grows: a fork copies the page
  // tables of all the memory a process has touched, and under the sanitizers that is most of
  // the cost of a kill.
  void StartSpawner() {
    int toSpawner[2], fromSpawner[2];
    ASSERT_EQ(::pipe(toSpawner), 0);
    ASSERT_EQ(::pipe(fromSpawner), 0);
    spawner = ::fork();
    ASSERT_GE(spawner, 0);
    if (spawner == 0) {
      ::close(toSpawner[1]);
      ::close(fromSpawner[0]);
      char command = 0;
      while (::read(toSpawner[0], &command, 1) == 1 && command == 'S') {
        const pid_t pid = ::fork();
        if (pid == 0) SaveUntilKilled(progress);
        if (::write(fromSpawner[1], &pid, sizeof pid) != sizeof pid) break;
        int status = -1;
        ::waitpid(pid, &status, 0);
        if (::write(fromSpawner[1], &status, sizeof status) != sizeof status) break;
      }
      ::_exit(0);
    }
    ::close(toSpawner[0]);
    ::close(fromSpawner[1]);
    commands = toSpawner[1];
    replies = fromSpawner[0];
  }
  void StopSpawner() {
    if (spawner <= 0) return;
    ::write(commands, "Q", 1);
    ::close(commands);
    ::close(replies);
    ::waitpid(spawner, nullptr, 0);
    spawner = -1;
  }

  pid_t Spawn() {
    for (int i = 0; i < kObjects; ++i) {
      progress->started[i].store(verified[i]);
      progress->done[i].store(verified[i]);
    }
    progress->ready.store(0);
    pid_t pid = -1;
    if (::write(commands, "S", 1) != 1 || ::read(replies, &pid, sizeof pid) != sizeof pid) return -1;
    return pid;
  }
  // Kills the child and returns how it ended.
  int Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = -1;
    if (::read(replies, &status, sizeof status) != sizeof status) return -1;
    return status;
  }

  // Loads each file the way the game does and checks it against what the child reported.
  ::testing::AssertionResult Verify() {
    Saves fresh;
    for (int i = 0; i < kObjects; ++i) {
      engine::LogCapture log;
      fresh.Object(i).Load();
      for (const auto& e : log.Entries())
        if (e.type != engine::LogType::Info)
          return ::testing::AssertionFailure() << fresh.Object(i).fullSavePath() << ": " << e.message;
      const int gen = fresh.Generation(i);
      const int before = progress->done[i].load(), during = progress->started[i].load();
      if (gen < 0 || (gen != before && gen != during))
        return ::testing::AssertionFailure() << fresh.Object(i).fullSavePath() << " holds generation " << gen << ", expected "
                                             << before << " or " << during << ":\n"
                                             << reliability::ReadFile(fresh.Object(i).fullSavePath());
      verified[i] = gen;
    }
    for (const auto& e : fs::directory_iterator(Stellkit::AutoSaveS::SaveFolder())) {
      const std::string n = e.path().filename().string();
      if (!n.ends_with(".json") && !(n.ends_with(".tmp") && n.find(".json.") != std::string::npos))
        return ::testing::AssertionFailure() << "unexpected file after a crash: " << e.path();
    }
    return ::testing::AssertionSuccess();
  }

  // False when the child never got to saving (it died or hangs on its way there).
  bool WaitUntilSaving() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!progress->ready.load()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  Progress* progress = nullptr;
  pid_t spawner = -1;
  int commands = -1, replies = -1;
  int verified[kObjects] = {0, 0, 0};
};

TEST_F(CrashSafety, EverySaveFileHoldsTheOldOrTheNewValuesAfterAKill) {
  const long kills = reliability::EnvNumber("ZARNICK_CRASH_KILLS", reliability::LongMode() ? 10000 : 2000);
  const unsigned seed = static_cast<unsigned>(reliability::EnvNumber("ZARNICK_CRASH_SEED", std::random_device{}()));
  SCOPED_TRACE("seed " + std::to_string(seed) + " (ZARNICK_CRASH_SEED repeats a run)");

  {  // generation 0 on disk, so that every file exists from the first kill on
    Saves s;
    for (int i = 0; i < kObjects; ++i) {
      s.Fill(i, 0);
      s.Object(i).Save();
    }
  }

  // How long one round of three saves takes here, so the kills can land anywhere in one.
  pid_t pid = Spawn();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntilSaving()) << "the saving child never started saving";
  const long before = progress->saves.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const long rounds = std::max(1L, (progress->saves.load() - before) / kObjects);
  Kill(pid);
  ASSERT_TRUE(Verify());
  const long roundMicros = std::max(1L, 100000 / rounds);

  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> within(0, 2 * roundMicros);
  std::uniform_int_distribution<int> percent(0, 99);
  long midSave = 0, duringLoad = 0, survived = 0;
  const auto began = std::chrono::steady_clock::now();
  for (long k = 0; k < kills; ++k) {
    pid = Spawn();
    ASSERT_GT(pid, 0) << "fork failed after " << k << " kills";
    // Most kills hit the save loop; some hit the start-up load instead.
    const bool atStart = percent(rng) < 10;
    if (!atStart && !WaitUntilSaving()) {
      Kill(pid);
      FAIL() << "the saving child never started saving, after " << k << " kills";
    }
    const timespec pause{0, within(rng) * 1000};
    ::nanosleep(&pause, nullptr);
    const int status = Kill(pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving child ended by itself (status " << status << ") after " << k << " kills";
    if (!progress->ready.load()) ++duringLoad;
    for (int i = 0; i < kObjects; ++i)
      if (progress->started[i].load() != progress->done[i].load()) {
        ++midSave;
        break;
      }
    ASSERT_TRUE(Verify()) << "after kill " << k + 1;
    ++survived;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Kills that never met a save in flight would prove nothing.
  EXPECT_GT(midSave, kills / 4);
  reliability::WriteFigure("crash-safety", "crash safety: " + std::to_string(survived) + " of " + std::to_string(kills) +
                                               " kills survived (" + std::to_string(midSave) + " in the middle of a save, " +
                                               std::to_string(duringLoad) + " before the first save; final generation " +
                                               std::to_string(verified[0]) + ", " + std::to_string(static_cast<int>(seconds)) +
                                               " s, seed " + std::to_string(seed) + ")");
}

}  // namespace
