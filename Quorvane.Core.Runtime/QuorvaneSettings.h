/*
 * Declares the records that make up the settings and the asset that holds them, with one
 * configuration for Android and one for iOS. Callers go through ins(), which loads the asset,
 * fills in the platform keys and aims platform at one of the two embedded configurations, so that
 * other code need not choose between them. Each record and the asset also list their fields in a
 * macro, so a new field has to be added there as well as declared.
 */
#pragma once
// The framework's settings asset, loaded on demand from the resource path
// "Quorvane/QuorvaneSettings". Apart from buildNumber (printed by the debug options) it is data
// for the maker's service packages.
#include <string>
#include <vector>

#include "LogLevel.h"
#include "engine/DataAsset.h"
#include "engine/Ref.h"

namespace Quorvane {

// The same names are listed in ENGINE_ENUM_NAMES at the end of this header; keep the two in step.
enum class ProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };

struct ProductData {
  ENGINE_RECORD(ProductData, ProductID, AndroidProductId, iOSProductId, ProductType)
  std::string ProductID;
  std::string AndroidProductId;
  std::string iOSProductId;
  // The type is written with its namespace because the member has the same name and hides the enum
  // inside this struct.
  Quorvane::ProductType ProductType = Quorvane::ProductType::Consumable;
};

struct EventTokenInfo {
  ENGINE_RECORD(EventTokenInfo, count, adjustToken, firebaseToken)
  int count = 1;
  std::string adjustToken;
  std::string firebaseToken;
};

struct RepeatedEventTokenInfo {
  ENGINE_RECORD(RepeatedEventTokenInfo, adjustToken, firebaseToken)
  std::string adjustToken;
  std::string firebaseToken;
};

struct ABTestElement {
  ENGINE_RECORD(ABTestElement, Name, Percent, GroupCount)
  std::string Name;
  float Percent = 0.0f;
  int GroupCount = 1;
};

struct ExperimentElement {
  ENGINE_RECORD(ExperimentElement, ExperimentID, Percent)
  std::string ExperimentID;
  float Percent = 0.0f;
};

struct PlatformConfig {
  ENGINE_RECORD(PlatformConfig, PlatformKey, IronSourceKey, ApplovinKey, ApplovinKey_Interstitial, ApplovinKey_Rewarded,
                ApplovinKey_Banner, ApplovinKey_AppOpen, AmazonKey, AmazonKey_Interstitial, AmazonKey_Rewarded, AmazonKey_Banner,
                AdjustToken, AdjustToken_Purchase, RepeatedInterstitialEvent, RepeatedRewardedEvent, ClickInterstitialEvents,
                WatchInterstitialEvents, ClickRewardedEvents, WatchRewardedEvents, LevelAchievedEvents, RetentionEvents)
  std::string PlatformKey, IronSourceKey, ApplovinKey, ApplovinKey_Interstitial, ApplovinKey_Rewarded, ApplovinKey_Banner,
      ApplovinKey_AppOpen, AmazonKey, AmazonKey_Interstitial, AmazonKey_Rewarded, AmazonKey_Banner, AdjustToken,
      AdjustToken_Purchase;
  RepeatedEventTokenInfo RepeatedInterstitialEvent;
  RepeatedEventTokenInfo RepeatedRewardedEvent;
  std::vector<EventTokenInfo> ClickInterstitialEvents, WatchInterstitialEvents, ClickRewardedEvents, WatchRewardedEvents,
      LevelAchievedEvents, RetentionEvents;
};

class QuorvaneSettings : public engine::DataAsset {
  ENGINE_DATA_ASSET(QuorvaneSettings, engine::DataAsset, ApplicationID, buildNumber, packageAutoUpdate, ManualPurchaseManagerInit,
                    Products, GameLogo, GDPRBannerPosY, GDPRBannerAnchorY, PushInterval, LogLevel, ABTestElements,
                    ExperimentElements, initNotification, NotificationTitle, NotificationMessage, platform_Android, platform_IOS)

 public:
  static constexpr const char* ResourcePath = "Quorvane/QuorvaneSettings";

  int ApplicationID = 0;
  int buildNumber = 1;
  bool packageAutoUpdate = true;
  // Reset() repeats this default and those of the two GDPR banner fields, PushInterval and
  // LogLevel; change them in both places.
  bool ManualPurchaseManagerInit = false;
  std::vector<ProductData> Products;
  std::string GameLogo;  // sprite asset name
  float GDPRBannerPosY = 0.0f;
  float GDPRBannerAnchorY = 0.8f;
  float PushInterval = 3.0f;  // hours
  Quorvane::LogLevel LogLevel = Quorvane::LogLevel::WARNING;
  std::vector<ABTestElement> ABTestElements;
  std::vector<ExperimentElement> ExperimentElements;
  bool initNotification = true;
  std::string NotificationTitle = "We missed you!";
  std::string NotificationMessage = "Isn't it the perfect time for a little more?";
  // Points into this same object, so it must not be used after the asset is gone or carried over
  // to another one. It is left out of the asset's field list because ins() sets it after each
  // load.
  PlatformConfig* platform = nullptr;  // the configuration of the target platform, once loaded
  PlatformConfig platform_Android;
  PlatformConfig platform_IOS;

  // The loaded asset, or null (with the error "QuorvaneSettings:null"); retried on each access.
  static QuorvaneSettings* ins();
  // The authoring tool's reset-to-defaults.
  void Reset();

 private:
  // Null until a load succeeds; ins() returns the held asset while get() yields one and otherwise
  // loads again.
  static inline engine::Ref<QuorvaneSettings> m_ins;
};

}  // namespace Quorvane

ENGINE_ENUM_NAMES(Quorvane::ProductType, Consumable, NonConsumable, Subscription)
