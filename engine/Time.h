#pragma once
// Frame clocks. Written only by Engine::Frame; read by everyone on the main thread.
// In headless runs every clock, the unscaled one and the "real-time" one included, is
// simulated from the host's fixed dt, so a run repeats bit for bit.
#include <atomic>
#include <cstdint>

namespace engine {

struct Time {
  static inline float deltaTime = 0.0f;          // scaled: unscaledDeltaTime * timeScale
  static inline float unscaledDeltaTime = 0.0f;
  static inline float time = 0.0f;               // scaled time since start
  static inline float unscaledTime = 0.0f;
  static inline double timeAsDouble = 0.0;
  static inline double unscaledTimeAsDouble = 0.0;
  static inline float timeScale = 1.0f;
  static inline float fixedDeltaTime = 0.02f;    // physics step
  static inline int64_t frameCount = 0;
  static inline float maximumDeltaTime = 0.1f;   // the frame's dt is clamped to this

  // Seconds on the engine's unscaled clock, readable from any thread (the async delay
  // timer reads it). Advanced by the frame, never read from the wall clock directly.
  static double realtimeSinceStartup() { return realtime_.load(std::memory_order_acquire); }

  static void Reset();                           // tests and scene restarts: all clocks to zero
  static void Advance(float unscaledDt);  // Engine::Frame step 1: scaled = unscaled * timeScale

 private:
  static inline std::atomic<double> realtime_{0.0};
};

}  // namespace engine
