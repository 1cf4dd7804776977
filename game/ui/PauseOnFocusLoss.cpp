/*
 * Keeps one flag for each reason to pause, set by the library's two callbacks and combined in
 * Apply. The callbacks never pause directly, so the end of one reason cannot lift a pause the
 * other still needs.
 */
#include "ui/PauseOnFocusLoss.h"

#include "ExtTask.h"
#include "ViewCore.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PauseOnFocusLoss)

using Quorvane::QuorApp;
using Quorvane::Core::TaskDelegate;

void PauseOnFocusLoss::OnEnable() {
  // OnDisable repeats these calls with the same delegates and list order, changing only the first
  // argument; keep the two in step.
  QuorApp::OnApplication_Pause.Register(true, TaskDelegate<bool>(this, &PauseOnFocusLoss::OnPause),
                                        Quorvane::ViewCore::ConstClient, ListOrder, false);
  QuorApp::OnApplication_Focus.Register(true, TaskDelegate<bool>(this, &PauseOnFocusLoss::OnFocus),
                                        Quorvane::ViewCore::ConstClient, ListOrder, false);
}

void PauseOnFocusLoss::OnDisable() {
  QuorApp::OnApplication_Pause.Register(false, TaskDelegate<bool>(this, &PauseOnFocusLoss::OnPause),
                                        Quorvane::ViewCore::ConstClient, ListOrder, false);
  QuorApp::OnApplication_Focus.Register(false, TaskDelegate<bool>(this, &PauseOnFocusLoss::OnFocus),
                                        Quorvane::ViewCore::ConstClient, ListOrder, false);
  // Leaving the scene while paused must not leave the next one frozen.
  hidden_ = unfocused_ = false;
  Apply();
}

engine::Task<void> PauseOnFocusLoss::OnPause(bool isPaused) {
  hidden_ = isPaused;
  Apply();
  // The co_await makes this a coroutine, as its Task return type needs here; the pause state has
  // been applied before it.
  co_await Quorvane::ExtTask::WaitInstant();
}

engine::Task<void> PauseOnFocusLoss::OnFocus(bool hasFocus) {
  unfocused_ = !hasFocus;
  Apply();
  co_await Quorvane::ExtTask::WaitInstant();
}

void PauseOnFocusLoss::Apply() {
  const bool want = hidden_ || unfocused_;
  // SetPause is called only when the combined result changes. Because of this, OnDisable does not
  // lift a pause that this component did not set.
  if (want == paused_) return;
  paused_ = want;
  QuorApp::SetPause(want);
}

}  // namespace Project::Zarnick
