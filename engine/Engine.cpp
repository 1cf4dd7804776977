#include "engine/Engine.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

namespace engine {

Engine::HookId Engine::AddStageHook(FrameStage stage, std::function<void()> hook, int order) {
  auto& list = hooks_[static_cast<int>(stage)];
  HookId id = nextHook_++;
  Hook h{id, order, std::move(hook)};
  auto pos = std::upper_bound(list.begin(), list.end(), order, [](int o, const Hook& x) { return o < x.order; });
  list.insert(pos, std::move(h));
  return id;
}

void Engine::RemoveStageHook(HookId id) {
  for (auto& list : hooks_) std::erase_if(list, [id](const Hook& h) { return h.id == id; });
}

void Engine::RunStage(FrameStage stage) {
  // Copy: a hook may add or remove hooks (a module shutting down inside its own step). The copy
  // is kept per step from frame to frame, so a frame allocates nothing here; a step run from
  // inside itself takes a copy of its own.
  const int s = static_cast<int>(stage);
  std::vector<Hook> own;
  std::vector<Hook>& list = running_[s] ? own : scratch_[s];
  list.assign(hooks_[s].begin(), hooks_[s].end());
  ++running_[s];
  struct Done {
    int& depth;
    std::vector<Hook>& list;
    ~Done() {
      --depth;
      list.clear();  // keeps the capacity, lets go of the copies
    }
  } done{running_[s], list};
  for (auto& h : list) {
    try {
      h.fn();
    } catch (const std::exception& e) {
      Log::Exception(e);
    } catch (...) {
      Log::Exception("unknown exception in a frame step");
    }
  }
}

// The whole frame, in order. Every step catches what its callbacks throw, logs it and goes on.
void Engine::Frame(float unscaledDt) {
  inFrame_ = true;
  Time::Advance(unscaledDt);                 // 1. clocks
  RunStage(FrameStage::Input);               // 2. input for this frame
  RunStage(FrameStage::Physics);             // 3. physics and trigger dispatch
  SceneManager::RunStartSteps();             // 4. start steps, in enabling order
  SceneManager::RunUpdates();                // 5. per-frame updates
  RunStage(FrameStage::Tweens);              // 6. tweens and delayed calls,
  SceneManager::RunScheduledCalls();         //    then calls scheduled by name
  MainThread::Drain();                       // 7. posted continuations, once
  SceneManager::RunLateUpdates();            // 8. late updates,
  RunStage(FrameStage::LateUpdate);          //    then the camera rig
  RunStage(FrameStage::Render);              // 9. render (windowed host)
  SceneManager::ProcessDeferredDestroys();   // 10. deferred destructions
  RunStage(FrameStage::EndOfFrame);
  inFrame_ = false;
}

}  // namespace engine
