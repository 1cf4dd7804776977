#pragma once
// Preferences under keys that carry the device's identifier (derived from the machine id,
// never the raw value). A value found under the plain key is moved to the per-device key the
// first time it is read. Each type has a sentinel default that means "nothing stored"; a
// stored value equal to it reads as if nothing were stored. Main thread only.
#include <limits>
#include <string>

namespace Quorvane {

class DevicePrefs {
 public:
  static constexpr const char* unexistingString = "VORNIKASTELL12";
  static constexpr int unexistingInt = std::numeric_limits<int>::min();
  static constexpr float unexistingFloat = std::numeric_limits<float>::lowest();

  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static void SetString(const std::string& key, const std::string& value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetFloat(const std::string& key, float value);
  static bool GetBool(const std::string& key, bool defaultValue = false);
  static void SetBool(const std::string& key, bool value);
  static bool HasKey(const std::string& key);

 private:
  friend struct DevicePrefsAccess;  // tests
  static std::string PerDeviceKey(const std::string& key);
  static const std::string& _keyPrefix();
};

}  // namespace Quorvane
