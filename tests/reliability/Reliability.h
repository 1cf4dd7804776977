#pragma once
// Shared helpers of the reliability checks: a private data folder, the run's mode (short in
// CI, long with ZARNICK_LONG=1) and the figures each check leaves for the end of the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

namespace reliability {

inline bool LongMode() {
  const char* v = std::getenv("ZARNICK_LONG");
  return v && *v && std::string(v) != "0";
}

// A whole-number setting from the environment, or `fallback`.
inline long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end && *end == '\0' && n > 0 ? n : fallback;
}

// Permission checks do not apply to root; rows that rely on them are skipped there.
inline bool RunningAsRoot() { return ::geteuid() == 0; }

// One line per check in <build>/figures/<check>.txt, printed by CI at the end of the run.
inline void WriteFigure(const std::string& check, const std::string& line) {
  std::error_code ec;
  const std::filesystem::path dir = ZARNICK_FIGURES_DIR;
  std::filesystem::create_directories(dir, ec);
  std::ofstream(dir / (check + ".txt"), std::ios::trunc) << line << "\n";
  std::cout << "[figures] " << line << std::endl;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A clean scene and asset store, and a data folder of the test's own under `base`.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SceneManager::ResetAll();
    engine::Assets::UnloadAll();
    engine::Time::Reset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string label = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : label)
      if (c == '/') c = '_';
    root = Base() / ("zarnick-reliability-" + std::to_string(::getpid()) + "-" + label);
    std::filesystem::remove_all(root);
    data = root / "data";
    std::filesystem::create_directories(data);
    previous = engine::Application::persistentDataPath();
    engine::Application::SetPersistentDataPath(data);
  }
  void TearDown() override {
    engine::SceneManager::ResetAll();
    engine::Assets::UnloadAll();
    engine::Application::SetPersistentDataPath(previous);
    std::error_code ec;
    RestorePermissions(root);
    std::filesystem::remove_all(root, ec);
  }
  virtual std::filesystem::path Base() const { return std::filesystem::temp_directory_path(); }

  // Rows that take rights away give them back here, so the folder can go.
  static void RestorePermissions(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(dir, ec))) return;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
      else if (!it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
  }

  std::filesystem::path root, data, previous;
};

}  // namespace reliability
