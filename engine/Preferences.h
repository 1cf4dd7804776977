#pragma once
// The engine's durable key-value preferences store: string, int and float values by string
// key, in one SQLite file in the persistent data folder. Every change is committed at once
// (atomic, survives a crash of the app); Save() additionally writes the journal back into the
// main file. A value is read only with the type it was stored with; any other read gives the
// caller's default. Main thread only (a lock makes stray use from elsewhere safe, not fast).
//
// The file is opened on first use and re-opened when the persistent data folder changes or
// after Close() (the save wipe closes it before it removes the folder).
#include <filesystem>
#include <string>

namespace engine {

class Preferences {
 public:
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();

  static void Close();
  static std::filesystem::path FilePath();  // where the store lives for the current data folder
};

}  // namespace engine
