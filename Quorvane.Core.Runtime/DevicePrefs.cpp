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
  static const std::string prefix = engine::Application::deviceUniqueIdentifier();
  return prefix;
}

std::string DevicePrefs::PerDeviceKey(const std::string& key) { return _keyPrefix() + key; }

std::string DevicePrefs::GetString(const std::string& key, const std::string& defaultValue) {
  const std::string device = PerDeviceKey(key);
  std::string v = Preferences::GetString(device, unexistingString);
  if (v != unexistingString) return v;
  v = Preferences::GetString(key, unexistingString);
  if (v == unexistingString) return defaultValue;
  Preferences::SetString(device, v);
  Preferences::DeleteKey(key);
  return v;
}

int DevicePrefs::GetInt(const std::string& key, int defaultValue) {
  const std::string device = PerDeviceKey(key);
  int v = Preferences::GetInt(device, unexistingInt);
  if (v != unexistingInt) return v;
  v = Preferences::GetInt(key, unexistingInt);
  if (v == unexistingInt) return defaultValue;
  Preferences::SetInt(device, v);
  Preferences::DeleteKey(key);
  return v;
}

float DevicePrefs::GetFloat(const std::string& key, float defaultValue) {
  const std::string device = PerDeviceKey(key);
  float v = Preferences::GetFloat(device, unexistingFloat);
  if (!Helper::Approximately(v, unexistingFloat)) return v;
  v = Preferences::GetFloat(key, unexistingFloat);
  if (Helper::Approximately(v, unexistingFloat)) return defaultValue;
  Preferences::SetFloat(device, v);
  Preferences::DeleteKey(key);
  return v;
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

bool DevicePrefs::HasKey(const std::string& key) {
  return Preferences::HasKey(PerDeviceKey(key)) || Preferences::HasKey(key);
}

}  // namespace Quorvane
