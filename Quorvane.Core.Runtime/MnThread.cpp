#include "MnThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "ExtTask.h"
#include "MpscQueue.h"
#include "QuorApp.h"
#include "engine/Application.h"
#include "engine/Log.h"

namespace Quorvane {
namespace {

// One list for every producer: an action queued after another (in any thread, as far as the
// two are ordered at all) runs after it.
MpscQueue<std::function<void()>>& ActionQueue() {
  static MpscQueue<std::function<void()>> queue;
  return queue;
}

constexpr std::array<const char*, 5> kPriorityNames = {"Lowest", "BelowNormal", "Normal", "AboveNormal", "Highest"};

// The value comes from the caller's code; one outside the five levels is a mistake to fix there.
size_t PriorityIndex(ThreadPriority priority) {
  const auto value = static_cast<int>(priority);
  if (value < 0 || value >= static_cast<int>(kPriorityNames.size()))
    throw std::invalid_argument("MnThread:ExecuteInThread: thread priority " + std::to_string(value) +
                                " is not one of Lowest (0) .. Highest (4)");
  return static_cast<size_t>(value);
}

// A failure is logged and goes no further: a queued one would otherwise cost every later action
// of the pass, and one on a thread of its own would end the process.
void RunLogged(const std::function<void()>& action, const char* where) {
  try {
    action();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Exception(std::string("MnThread: unknown exception in ") + where);
  }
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
  while (ActionQueue().TryPop(action)) {
    if (action) RunLogged(action, "a queued action");
    action = nullptr;
  }
}

void MnThread::ExecuteInThread(std::function<void()> call, bool useMainThread, ThreadPriority priority) {
  PriorityIndex(priority);  // before anything is queued or started
  if (useMainThread) {
    ActionQueue().Push(std::move(call));
    return;
  }
  std::thread([call = std::move(call), priority] {
    ApplyThreadPriority(priority);
    if (call) RunLogged(call, "a thread action");
  }).detach();
}

bool ApplyThreadPriority(ThreadPriority priority) {
  // Linux: normal threads differ by their nice value (per thread); the real-time policies
  // need privileges a game does not have, so the five levels map to nice +10 .. -10.
  static constexpr std::array<int, 5> kNice = {10, 5, 0, -5, -10};
  // One line per level and process: a game without the privilege would otherwise say it for
  // every thread it starts.
  static std::array<std::atomic<bool>, 5> refusalLogged{};
  const size_t index = PriorityIndex(priority);
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  if (::setpriority(PRIO_PROCESS, tid, kNice[index]) == 0) return true;
  const int error = errno;
  if (!refusalLogged[index].exchange(true))
    engine::Log::Warning(std::string("MnThread:ThreadPriority:") + kPriorityNames[index] + ": refused by the system (" +
                         std::strerror(error) + "); the thread keeps its current priority");
  return false;
}

}  // namespace Quorvane
