#pragma once
// The frame. Hosts (windowed or headless) call Engine::Frame once per frame; the whole order
// is written in that one function (see Engine.cpp). Facilities that live in their own modules
// (input, physics, tweens, camera rig, renderer) plug into their step through stage hooks, so
// the core knows none of them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class FrameStage {
  Input,       // 2. sample input for this frame
  Physics,     // 3. push transforms, step, pull poses, dispatch trigger enter/exit
  Tweens,      // 6. tweens and delayed calls (before calls scheduled by name)
  LateUpdate,  // 8. after components' LateUpdate: the camera rig follows and blends
  Render,      // 9. windowed host only
  EndOfFrame,  // 10. after deferred destructions
  Count
};

class Engine {
 public:
  using HookId = uint64_t;

  // Adds a hook to a step; hooks of one step run in ascending `order`, then in adding order.
  static HookId AddStageHook(FrameStage stage, std::function<void()> hook, int order = 0);
  static void RemoveStageHook(HookId id);

  // One frame. `unscaledDt` is the real (or simulated) frame time in seconds; the scaled
  // delta is derived from it and Time::timeScale.
  static void Frame(float unscaledDt);

  static bool InFrame() { return inFrame_; }

 private:
  struct Hook {
    HookId id;
    int order;
    std::function<void()> fn;
  };
  static void RunStage(FrameStage stage);
  static inline std::vector<Hook> hooks_[static_cast<int>(FrameStage::Count)];
  static inline std::vector<Hook> scratch_[static_cast<int>(FrameStage::Count)];  // RunStage's copies
  static inline int running_[static_cast<int>(FrameStage::Count)] = {};
  static inline HookId nextHook_ = 1;
  static inline bool inFrame_ = false;
};

}  // namespace engine
