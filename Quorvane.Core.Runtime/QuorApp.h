#pragma once
// The one place to hook into start-up, pause and focus. QuorApp owns an ordered action list
// for each start-up moment of the engine, one for the start of the persistent app object and
// two for the system's pause and focus notifications; other parts register handlers on them
// at subsystem registration, and the moments run them. All state is static; the component on
// the persistent object "Quorvane.App" receives the pause and focus notifications.
// Main thread only.
#include "ActionSortedMulti.h"
#include "ActionSortedSingle.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace Quorvane {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer };

class QuorApp : public engine::MonoBehaviour {
  ENGINE_COMPONENT(QuorApp, engine::MonoBehaviour)

 public:
  // Every list is made with a buffer; the runs below never change it (buffering off), so a
  // late registrant that allows buffering is always called at once with these values.
  static inline ActionSortedSingle<object> InitAfterAssembliesLoaded{object{}};
  static inline ActionSortedSingle<object> InitBeforeSplashScreen{object{}};
  static inline ActionSortedSingle<object> InitBeforeSceneLoad{object{}};
  static inline ActionSortedSingle<object> InitAfterSceneLoad{object{}};
  static inline ActionSortedSingle<object> InitBeforeStart{object{}};
  static inline ActionSortedMulti<object> AppEvent{object{}};

 private:
  static inline engine::Ref<QuorApp> ins;

 public:
  static inline ActionSortedSingle<object> InitOnStart{object{}};
  static inline ActionSortedSingle<bool> OnApplication_Pause{false};
  static inline ActionSortedSingle<bool> OnApplication_Focus{true};

  // The start-up moments, in the engine's order.
  static void AfterAssembliesLoaded();
  static void BeforeSplashScreen();
  static void BeforeSceneLoad();
  static void AfterSceneLoad();
  static void BeforeStart();

  // Creates the persistent app object unless a live one exists.
  static void InitInstance();
  // Full stop of time and sound for the whole app (and back). The shell never calls it.
  static void SetPause(bool state);

  static RuntimePlatform platformTarget();
  static QuorApp* Instance();  // the live app component or null

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnApplicationPause(bool pauseStatus);
  void OnApplicationFocus(bool hasFocus);

 private:
  friend struct QuorAppAccess;  // tests
  static inline float oldTimeScale = 1.0f;
  static inline float oldVolume = 1.0f;
  static const bool hooked_;  // registration with the program's start-up sequence
};

}  // namespace Quorvane
