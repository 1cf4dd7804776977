/*
 * Keeps application state that the whole process shares: the data folder, start-up hooks, signals,
 * the quit flag and the device identifier. Most of it sits in function-local statics, so an object
 * is built on first use and does not depend on the order of static initialisation across files.
 * Hooks are queued per moment and run when the program reaches it; quitting is a flag plus a
 * signal, raised once until the flag is reset.
 */
#include "engine/Application.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

namespace engine {
bool SpawnDetached(const std::vector<std::string>& argv);
namespace {

// The environment is read on the first call and not again; an empty variable counts as unset.
// XDG_DATA_HOME=/data gives /data/zarnick. The reference lets the setter overwrite the same
// object.
std::filesystem::path& DataPath() {
  static std::filesystem::path path = [] {
    namespace fs = std::filesystem;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "zarnick";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "zarnick";
    return fs::temp_directory_path() / "zarnick";
  }();
  return path;
}

// Count sizes the array and is not itself a valid moment: it would index one past the end.
std::vector<std::function<void()>>& Hooks(StartupMoment m) {
  static std::vector<std::function<void()>> hooks[static_cast<int>(StartupMoment::Count)];
  return hooks[static_cast<int>(m)];
}

// FNV-1a, 64 bit: enough to turn the machine id into a stable, non-reversible-looking token.
uint64_t Fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
  // Unsigned, so bytes above 127 are not sign-extended into the high bits.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

const std::filesystem::path& Application::persistentDataPath() { return DataPath(); }
void Application::SetPersistentDataPath(std::filesystem::path path) { DataPath() = std::move(path); }

Signal<>& Application::quitting() {
  static Signal<> s;
  return s;
}
Signal<bool>& Application::focusChanged() {
  static Signal<bool> s;
  return s;
}
Signal<bool>& Application::pauseChanged() {
  static Signal<bool> s;
  return s;
}

void Application::Quit() {
  if (quitRequested_) return;
  // Set before the dispatch, so a listener that calls Quit again returns at once.
  quitRequested_ = true;
  quitting().Dispatch();
}

void Application::RegisterStartupHook(StartupMoment moment, std::function<void()> hook) {
  Hooks(moment).push_back(std::move(hook));
}

void Application::RunStartupHooks(StartupMoment moment) {
  // A hook may register further hooks for later moments; copy this moment's list first.
  auto hooks = Hooks(moment);
  // A hook added for this same moment during the loop waits for the next run.
  for (auto& h : hooks) h();
}

void Application::ClearStartupHooks() {
  for (int i = 0; i < static_cast<int>(StartupMoment::Count); ++i) Hooks(static_cast<StartupMoment>(i)).clear();
}

const std::string& Application::deviceUniqueIdentifier() {
  static std::string id = [] {
    std::string raw;
    for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      std::ifstream in(p);
      if (in && std::getline(in, raw) && !raw.empty()) break;
    }
    if (raw.empty()) raw = "no-machine-id";
    // Two rounds with different salts give 128 bits of hex; the raw id never leaves here.
    uint64_t a = Fnv1a("zarnick-device:" + raw);
    uint64_t b = Fnv1a(raw + ":zarnick-device", a);
    // Two 16-digit numbers and the terminator.
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
    return std::string(buf);
  }();
  return id;
}

bool Application::OpenURL(const std::string& pathOrUrl) {
  if (isHeadless) return false;
  // No shell: the argument goes to xdg-open as one argv entry.
  if (pathOrUrl.empty() || pathOrUrl.find('\0') != std::string::npos) return false;
  return SpawnDetached({"xdg-open", pathOrUrl});
}

void Screen::SetSize(int w, int h, bool resetSafeArea) {
  width = w;
  height = h;
  // Passing false keeps a safe area that was set separately.
  if (resetSafeArea) safeArea = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
}

}  // namespace engine
