#include "Helper.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>

#include "QuorApp.h"
#include "engine/Application.h"
#include "engine/Time.h"

namespace Quorvane::Core::Runtime {
namespace {

// Registered with the program's start-up sequence, at subsystem registration.
const bool hooked =
    (engine::Application::RegisterStartupHook(engine::StartupMoment::SubsystemRegistration, &Helper::Register), true);

}  // namespace

bool Helper::Approximately(float a, float b) {
  return std::fabs(b - a) <
         std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
}

void Helper::FixCultureInfo() {
  // Invariant number format on top of whatever else the user's locale says.
  if (!customCulture) customCulture = std::locale(std::locale(), std::locale::classic(), std::locale::numeric);
  const float now = engine::Time::unscaledTime;
  if (Approximately(now, timeFixCultureInfo)) return;
  timeFixCultureInfo = now;
  std::locale::global(*customCulture);   // C++ streams made from now on, in every thread
  std::setlocale(LC_NUMERIC, "C");        // printf-family formatting, process-wide
  uselocale(LC_GLOBAL_LOCALE);            // this thread follows the process locale again
  ++appliedCount;
}

engine::Task<void> Helper::InitBeforeSceneLoad(object /*value*/) {
  FixCultureInfo();
  co_await ExtTask::WaitInstant();
}

engine::Task<void> Helper::OnApplication_Pause(bool /*pauseStatus*/) {
  FixCultureInfo();
  co_await ExtTask::WaitInstant();
}

engine::Task<void> Helper::OnApplication_Focus(bool /*hasFocus*/) {
  FixCultureInfo();
  co_await ExtTask::WaitInstant();
}

void Helper::Register() {
  FixCultureInfo();
  QuorApp::InitBeforeSceneLoad.Register(true, &Helper::InitBeforeSceneLoad, ViewCore::ConstClient, -11, false);
  QuorApp::OnApplication_Pause.Register(true, &Helper::OnApplication_Pause, ViewCore::ConstClient, -10, false);
  QuorApp::OnApplication_Focus.Register(true, &Helper::OnApplication_Focus, ViewCore::ConstClient, -10, false);
}

}  // namespace Quorvane::Core::Runtime
