#pragma once
// The engine's log: information, warning, error and exception lines, each with an optional
// context object whose name is shown. Backed by spdlog; tests attach a capturing sink.
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogType { Info, Warning, Error, Exception };

struct LogEntry {
  LogType type;
  std::string message;
  std::string context;  // name of the context object, empty when none
};

class Log {
 public:
  static void Info(std::string_view message, const Object* context = nullptr);
  static void Warning(std::string_view message, const Object* context = nullptr);
  static void Error(std::string_view message, const Object* context = nullptr);
  static void Exception(const std::exception& e, const Object* context = nullptr);
  static void Exception(std::string_view message, const Object* context = nullptr);
  static void Write(LogType type, std::string_view message, const Object* context);

  // Silences the console sink (the headless bot and benchmarks); captures still see everything.
  static void SetConsoleEnabled(bool enabled);
};

// Records every line written while it lives (thread-safe). Used by tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  bool Contains(std::string_view fragment) const;
  size_t Count() const;
  void Clear();

  void Push(LogEntry entry);

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

}  // namespace engine
