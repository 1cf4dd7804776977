/*
 * Loads the settings asset on first access, keeps it in m_ins and points platform at the
 * configuration for the running target.
 */
#include "QuorvaneSettings.h"

#include "QuorApp.h"
#include "engine/Assets.h"
#include "engine/Log.h"

namespace Quorvane {

ENGINE_REGISTER_TYPE(QuorvaneSettings)

QuorvaneSettings* QuorvaneSettings::ins() {
  if (auto* live = m_ins.get()) return live;
  auto* loaded = engine::Resources::Load<QuorvaneSettings>(ResourcePath);
  m_ins = loaded;
  if (!loaded) {
    engine::Log::Error("QuorvaneSettings:null");
    return nullptr;
  }
  // Set after each load, so a key stored in the asset is overwritten.
  loaded->platform_Android.PlatformKey = "Android";
  loaded->platform_IOS.PlatformKey = "IOS";
  // Every target other than iOS ships the Android configuration.
  loaded->platform =
      QuorApp::platformTarget() == RuntimePlatform::IPhonePlayer ? &loaded->platform_IOS : &loaded->platform_Android;
  return loaded;
}

// Restores just these five fields; products, platform configurations and notification texts keep
// their values.
void QuorvaneSettings::Reset() {
  ManualPurchaseManagerInit = false;
  PushInterval = 3.0f;
  LogLevel = Quorvane::LogLevel::WARNING;
  GDPRBannerPosY = 0.0f;
  GDPRBannerAnchorY = 0.8f;
}

}  // namespace Quorvane
