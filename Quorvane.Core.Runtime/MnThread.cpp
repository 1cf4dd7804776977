#include "MnThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <concurrentqueue/concurrentqueue.h>

#include <exception>
#include <thread>

#include "ExtTask.h"
#include "QuorApp.h"
#include "engine/Application.h"
#include "engine/Log.h"

namespace Quorvane {
namespace {

moodycamel::ConcurrentQueue<std::function<void()>>& ActionQueue() {
  static moodycamel::ConcurrentQueue<std::function<void()>> queue;
  return queue;
}

}  // namespace

const bool MnThread::hooked_ =
    (engine::Application::RegisterStartupHook(engine::StartupMoment::SubsystemRegistration, &MnThread::Register), true);

void MnThread::Register() {
  QuorApp::InitAfterSceneLoad.Register(true, &MnThread::InitAfterSceneLoad, ViewCore::ConstClient, -10, false);
}

engine::Task<void> MnThread::InitAfterSceneLoad(object /*value*/) {
  ExtTask::NoWait(AsyncUpdate());
  co_await ExtTask::WaitInstant();
}

engine::Task<void> MnThread::AsyncUpdate() {
  while (engine::Application::isPlaying) {
    co_await engine::Yield();
    DrainOnce();
  }
}

void MnThread::DrainOnce() {
  // Actions enqueued meanwhile (by the actions or by other threads) run in this same pass.
  std::function<void()> action;
  while (ActionQueue().try_dequeue(action)) {
    if (!action) continue;
    // One failing action must not cost every later one: log it and go on.
    try {
      action();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    } catch (...) {
      engine::Log::Exception("MnThread: unknown exception in a queued action");
    }
    action = nullptr;
  }
}

void MnThread::ExecuteInThread(std::function<void()> call, bool useMainThread, ThreadPriority priority) {
  if (useMainThread) {
    ActionQueue().enqueue(std::move(call));
    return;
  }
  std::thread([call = std::move(call), priority] {
    ApplyThreadPriority(priority);
    if (!call) return;
    // Nothing would observe a failure here; an escaping exception would end the process.
    try {
      call();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    } catch (...) {
      engine::Log::Exception("MnThread: unknown exception in a thread action");
    }
  }).detach();
}

bool ApplyThreadPriority(ThreadPriority priority) {
  // Linux: normal threads differ by their nice value (per thread); the real-time policies
  // need privileges a game does not have, so the five levels map to nice +10 .. -10.
  static constexpr int kNice[] = {10, 5, 0, -5, -10};
  const int nice = kNice[static_cast<int>(priority)];
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  return ::setpriority(PRIO_PROCESS, tid, nice) == 0;
}

}  // namespace Quorvane
