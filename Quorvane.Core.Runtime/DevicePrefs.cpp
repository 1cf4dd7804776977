/*
 * Keeps preferences under a key made of the device identifier and the caller's key. The string,
 * int and float getters share ReadMigrating and differ only in the accessors and sentinel test
 * they pass in, while the setters write the per-device key alone. Booleans are stored as the ints
 * 1 and 0.
 */
#include "DevicePrefs.h"

#include "Helper.h"
#include "engine/Application.h"
#include "engine/Preferences.h"

namespace Quorvane {
namespace {

using engine::Preferences;
using Core::Runtime::Helper;

}  // namespace

const std::string& DevicePrefs::_keyPrefix() {
  // Read on first use, not during static initialization, and then fixed for the life of the
  // process.
  static const std::string prefix = engine::Application::deviceUniqueIdentifier();
  return prefix;
}

std::string DevicePrefs::PerDeviceKey(const std::string& key) { return _keyPrefix() + key; }

namespace {

// Per-device value if there is one; else a value under the plain key moves to the per-device
// key; else the default. A stored sentinel counts as nothing stored.
template <class T, class Get, class Set, class IsSentinel>
T ReadMigrating(const std::string& key, const std::string& device, const T& defaultValue, const T& sentinel, Get get, Set set,
                IsSentinel isSentinel) {
  // The sentinel goes in as the default, so a missing key and a stored sentinel come back alike
  // and one lookup settles both.
  T v = get(device, sentinel);
  if (!isSentinel(v)) return v;
  v = get(key, sentinel);
  if (isSentinel(v)) return defaultValue;
  set(device, v);
  // Deleted only after the per-device copy is set, so the value is under at least one key
  // throughout.
  Preferences::DeleteKey(key);
  return v;
}

}  // namespace

std::string DevicePrefs::GetString(const std::string& key, const std::string& defaultValue) {
  // A std::string copy, because ReadMigrating deduces one T from both the default and the
  // sentinel.
  const std::string sentinel = unexistingString;
  return ReadMigrating(key, PerDeviceKey(key), defaultValue, sentinel, &Preferences::GetString, &Preferences::SetString,
                       [&](const std::string& v) { return v == sentinel; });
}

int DevicePrefs::GetInt(const std::string& key, int defaultValue) {
  return ReadMigrating(key, PerDeviceKey(key), defaultValue, unexistingInt, &Preferences::GetInt, &Preferences::SetInt,
                       [](int v) { return v == unexistingInt; });
}

float DevicePrefs::GetFloat(const std::string& key, float defaultValue) {
  // The sentinel test has a tolerance of a millionth of the magnitude: floats within about 3.4e32
  // of the lowest float also count as nothing stored.
  return ReadMigrating(key, PerDeviceKey(key), defaultValue, unexistingFloat, &Preferences::GetFloat, &Preferences::SetFloat,
                       [](float v) { return Helper::Approximately(v, unexistingFloat); });
}

void DevicePrefs::SetString(const std::string& key, const std::string& value) {
  Preferences::SetString(PerDeviceKey(key), value);
}
void DevicePrefs::SetInt(const std::string& key, int value) { Preferences::SetInt(PerDeviceKey(key), value); }
void DevicePrefs::SetFloat(const std::string& key, float value) { Preferences::SetFloat(PerDeviceKey(key), value); }

bool DevicePrefs::GetBool(const std::string& key, bool defaultValue) {
  return Preferences::GetInt(PerDeviceKey(key), defaultValue ? 1 : 0) == 1;
}
void DevicePrefs::SetBool(const std::string& key, bool value) { Preferences::SetInt(PerDeviceKey(key), value ? 1 : 0); }

bool DevicePrefs::HasKey(const std::string& key) { return Preferences::HasKey(PerDeviceKey(key)) || Preferences::HasKey(key); }

}  // namespace Quorvane
