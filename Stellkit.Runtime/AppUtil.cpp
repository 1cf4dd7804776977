/*
 * Runs two coroutine loops, one raising CallUpdate each frame and one polling the screen's safe
 * area. The start-up hook calls Register, which starts both and then registers
 * InitAfterAssembliesLoaded to restart whichever has ended by that phase. One flag per loop, held
 * by RunningFlag, prevents a second copy.
 */
#include "AppUtil.h"

#include "AutoSaveS.h"
#include "ExtTask.h"
#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/async/Delay.h"

namespace Stellkit {

namespace {

// Clears a loop's running flag however its frame ends: returning, failing or being torn down.
struct RunningFlag {
  bool& flag;
  explicit RunningFlag(bool& f) : flag(f) { flag = true; }
  ~RunningFlag() { flag = false; }
};

// The comma expression makes the registration run as part of initializing this constant.
const bool hooked [[maybe_unused]] =
    (engine::Application::RegisterStartupHook(engine::StartupMoment::SubsystemRegistration, &AppUtil::Register), true);

}  // namespace

void AppUtil::EnsureInitialized() {
  if (initialized_) return;
  initialized_ = true;
  lastSafeArea = engine::Rect(0, 0, 0, 0);
  AutoSaveS::CreateSaveFolder();
  StartLoops();
}

void AppUtil::Register() {
  EnsureInitialized();
  Quorvane::QuorApp::InitAfterAssembliesLoaded.Register(
      true, Quorvane::Core::TaskDelegate<Quorvane::object>(&AppUtil::InitAfterAssembliesLoaded), "Client", -1, false);
}

engine::Task<void> AppUtil::InitAfterAssembliesLoaded(Quorvane::object) {
  AutoSaveS::CreateSaveFolder();
  StartLoops();
  co_await Quorvane::ExtTask::WaitInstant();
}

void AppUtil::StartLoops() {
  if (!tickRunning_) Quorvane::ExtTask::NoWait(TickUpdate());
  if (!safeAreaRunning_) Quorvane::ExtTask::NoWait(CheckSafeArea());
}

engine::Task<void> AppUtil::TickUpdate() {
  // StartLoops tests this flag too, but the method is public and can be called directly.
  if (tickRunning_) co_return;
  RunningFlag running(tickRunning_);
  while (engine::Application::isPlaying) {
    // isPlaying is not tested again between this wait and the dispatch.
    co_await Quorvane::ExtTask::WaitFrames(1);
    CallUpdate.Dispatch(engine::Time::deltaTime);
  }
}

engine::Task<void> AppUtil::TickEditor() {
  if (!engine::Application::isEditor) co_return;
  for (;;) {
    co_await engine::Delay(0.1);
    // Passes the nominal step of 0.1, not the measured time.
    if (!engine::Application::isPlaying) CallEditorUpdate.Dispatch(0.1f);
  }
}

engine::Task<void> AppUtil::CheckSafeArea() {
  if (safeAreaRunning_) co_return;
  RunningFlag running(safeAreaRunning_);
  // Real-time waits that no global cancellation ends: the watch lives as long as the process.
  for (;;) {
    co_await engine::Delay(1.0);
    if (engine::Screen::safeArea != lastSafeArea) {
      // Stored before the signal, so handlers reading lastSafeArea see the new rectangle.
      lastSafeArea = engine::Screen::safeArea;
      CallSafeAreaChange.Dispatch();
    }
  }
}

}  // namespace Stellkit
