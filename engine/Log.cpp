/*
 * Delivers each message to the registered LogCapture objects first and then to the console logger.
 * The Info, Warning, Error and Exception helpers all funnel into Write. Captures add themselves to
 * a shared list on construction and leave it on destruction, under one global mutex; each capture
 * guards its own entries with a second mutex.
 */
#include "engine/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

#include "engine/Object.h"

namespace engine {
namespace {

std::mutex g_capturesMutex;
// Built on first use, so a capture created during another file's static initialisation still finds
// a constructed list.
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}
std::atomic<bool> g_console{true};

spdlog::logger& Console() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_mt("zarnick");
    l->set_pattern("[%l] %v");
    l->set_level(spdlog::level::trace);
    return l;
  }();
  return *logger;
}

}  // namespace

void Log::SetConsoleEnabled(bool enabled) { g_console = enabled; }

void Log::Write(LogType type, std::string_view message, const Object* context) {
  std::string ctx = context ? context->name : std::string();
  {
    // Held during the pushes so that a capture being destroyed on another thread cannot leave the
    // list halfway through. The lock order is this mutex, then the capture's own.
    std::lock_guard lock(g_capturesMutex);
    for (LogCapture* c : Captures()) c->Push(LogEntry{type, std::string(message), ctx});
  }
  if (!g_console) return;
  std::string line(message);
  if (!ctx.empty()) line += " (" + ctx + ")";
  switch (type) {
    // The text goes in as an argument, not as the format string, so braces in a message print
    // unchanged.
    case LogType::Info: Console().info("{}", line); break;
    case LogType::Warning: Console().warn("{}", line); break;
    case LogType::Error: Console().error("{}", line); break;
    case LogType::Exception: Console().critical("{}", line); break;
  }
}

void Log::Info(std::string_view m, const Object* c) { Write(LogType::Info, m, c); }
void Log::Warning(std::string_view m, const Object* c) { Write(LogType::Warning, m, c); }
void Log::Error(std::string_view m, const Object* c) { Write(LogType::Error, m, c); }
void Log::Exception(const std::exception& e, const Object* c) { Write(LogType::Exception, e.what(), c); }
void Log::Exception(std::string_view m, const Object* c) { Write(LogType::Exception, m, c); }

LogCapture::LogCapture() {
  std::lock_guard lock(g_capturesMutex);
  Captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(g_capturesMutex);
  auto& v = Captures();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void LogCapture::Push(LogEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  // An empty fragment matches as soon as there is one entry.
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.message.find(fragment) != std::string::npos; });
}

size_t LogCapture::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
