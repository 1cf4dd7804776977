/*
 * Turns the engine's start-up moments, and later its pause and focus changes, into runs of action
 * lists that others fill. Hooks registered during static initialization start the lists without
 * waiting for them to finish. Before the first scene loads, one persistent app object is created;
 * its component supplies Start and the pause and focus events. SetPause separately freezes time
 * and sound, keeping the previous values in shared statics.
 */
#include "QuorApp.h"

#include "ExtTask.h"
#include "engine/Application.h"
#include "engine/AudioListener.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

namespace Quorvane {

ENGINE_REGISTER_TYPE(QuorApp)

namespace {
// A moment runs its list with the empty value, the default view and buffering off, without
// waiting: groups that finish at once are done inside the call, others go on in later drains.
void RunPhase(ActionSortedSingle<object>& list) { ExtTask::NoWait(list.Invoke(object{}, ViewCore::ConstClient, false)); }
}  // namespace

// The engine's order of moments; BeforeStart also runs after the first scene has loaded.
const bool QuorApp::hooked_ = [] {
  using engine::Application;
  using engine::StartupMoment;
  Application::RegisterStartupHook(StartupMoment::AfterAssembliesLoaded, &QuorApp::AfterAssembliesLoaded);
  Application::RegisterStartupHook(StartupMoment::BeforeSplashScreen, &QuorApp::BeforeSplashScreen);
  Application::RegisterStartupHook(StartupMoment::BeforeSceneLoad, &QuorApp::BeforeSceneLoad);
  Application::RegisterStartupHook(StartupMoment::AfterSceneLoad, &QuorApp::AfterSceneLoad);
  Application::RegisterStartupHook(StartupMoment::AfterSceneLoad, &QuorApp::BeforeStart);
  return true;
}();

void QuorApp::AfterAssembliesLoaded() { RunPhase(InitAfterAssembliesLoaded); }
void QuorApp::BeforeSplashScreen() { RunPhase(InitBeforeSplashScreen); }
void QuorApp::BeforeSceneLoad() {
  RunPhase(InitBeforeSceneLoad);
  // Comes after the list has started, so on a first start actions that finish at once run before
  // the app object exists.
  InitInstance();
}
void QuorApp::AfterSceneLoad() { RunPhase(InitAfterSceneLoad); }
void QuorApp::BeforeStart() { RunPhase(InitBeforeStart); }

QuorApp* QuorApp::Instance() {
  return ins.get();  // a destroyed app object reads as none
}

void QuorApp::InitInstance() {
  if (Instance()) return;
  auto* go = engine::GameObject::Create("Quorvane.App");
  // Kept inactive until ins is set: Awake destroys any object whose component is not ins, which
  // would include this one.
  go->SetActive(false);
  engine::DontDestroyOnLoad(go);
  ins = go->AddComponent<QuorApp>();
  go->SetActive(true);
  // With these starting values, a resume without an earlier pause sets both to 1.
  oldTimeScale = 1.0f;
  oldVolume = 1.0f;
}

void QuorApp::Awake() {
  if (ins.get() != this) engine::DestroyImmediate(gameObject());
}

void QuorApp::OnEnable() {
  engine::Application::pauseChanged().AddListener(this, &QuorApp::OnApplicationPause);
  engine::Application::focusChanged().AddListener(this, &QuorApp::OnApplicationFocus);
}

void QuorApp::OnDisable() {
  engine::Application::pauseChanged().RemoveListener(this, &QuorApp::OnApplicationPause);
  engine::Application::focusChanged().RemoveListener(this, &QuorApp::OnApplicationFocus);
}

void QuorApp::Start() { RunPhase(InitOnStart); }

void QuorApp::OnApplicationPause(bool pauseStatus) {
  ExtTask::NoWait(OnApplication_Pause.Invoke(pauseStatus, ViewCore::ConstClient, false));
}

void QuorApp::OnApplicationFocus(bool hasFocus) {
  ExtTask::NoWait(OnApplication_Focus.Invoke(hasFocus, ViewCore::ConstClient, false));
}

void QuorApp::SetPause(bool state) {
  if (state) {
    // Zero is never saved, so pausing twice is harmless: from 0.5, the second pause sees 0 and
    // keeps 0.5 for the resume.
    if (engine::Time::timeScale != 0.0f) oldTimeScale = engine::Time::timeScale;
    if (engine::AudioListener::volume != 0.0f) oldVolume = engine::AudioListener::volume;
    engine::Time::timeScale = 0.0f;
    engine::AudioListener::volume = 0.0f;
  } else {
    if (oldTimeScale != 0.0f) engine::Time::timeScale = oldTimeScale;
    if (oldVolume != 0.0f) engine::AudioListener::volume = oldVolume;
    // Zero marks nothing to restore, so a second resume leaves values set since then alone.
    oldTimeScale = 0.0f;
    oldVolume = 0.0f;
  }
}

RuntimePlatform QuorApp::platformTarget() { return RuntimePlatform::LinuxPlayer; }

}  // namespace Quorvane
