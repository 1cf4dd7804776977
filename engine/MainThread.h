#pragma once
// The main-thread context: continuations and actions posted from any thread run on the main
// thread in the frame's drain step. The queue is swapped out before it runs, so whatever a
// drained action posts waits for the next frame (a wait that re-checks each pass checks once
// per frame and can never spin inside one frame).
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class MainThread {
 public:
  static void Post(std::function<void()> action);  // any thread
  static void Drain();                             // main thread, frame step 7
  static size_t Pending();
  static bool IsMainThread();
  static void SetMainThread();                     // called once by the engine's start-up
  static void Clear();                             // drops what is queued (tests, shutdown)

 private:
  static inline std::mutex mutex_;
  static inline std::vector<std::function<void()>> queue_;
  static inline std::thread::id mainId_ = std::this_thread::get_id();
};

}  // namespace engine
