/*
 * Subscribes to the app-wide safe-area event and rewrites the camera's pixel rectangle whenever it
 * fires. TryRegister finds the camera, adds the listener and applies the rectangle once, so the
 * camera does not wait for the first change.
 */
#include "CameraSafeArea.h"

#include "AppUtil.h"
#include "SafeAreaFit.h"
#include "engine/Application.h"
#include "engine/Log.h"

namespace Stellkit {

ENGINE_REGISTER_TYPE(CameraSafeArea)

bool CameraSafeArea::TryRegister(bool doRegister) {
  if (!detail::InPlayingScene(gameObject())) return false;
  if (!doRegister) {
    AppUtil::CallSafeAreaChange.RemoveListener(this, &CameraSafeArea::ApplySafeNow);
    return false;
  }
  if (!cam) cam = GetComponent<engine::Camera>();
  if (!cam) return false;
  AppUtil::CallSafeAreaChange.AddListener(this, &CameraSafeArea::ApplySafeNow);
  // The base stores isRegistered only after TryRegister returns, so this flag lets the first apply
  // past the guard in ApplySafeNow.
  applyingRegistration_ = true;
  ApplySafeNow();
  applyingRegistration_ = false;
  return true;
}

void CameraSafeArea::ApplySafeNow() {
  if (!isRegistered && !applyingRegistration_) return;
  if (!cam) return;
  if (canDebug) engine::Log::Info(gameObject()->name + ":ApplySafeNow", this);
  engine::Rect r = engine::Screen::safeArea;
  const float W = static_cast<float>(engine::Screen::width);
  const float H = static_cast<float>(engine::Screen::height);
  r.x *= std::clamp(scale.x, 0.0f, 1.0f);
  r.y *= std::clamp(scale.y, 0.0f, 1.0f);
  r.width = detail::Lerp01(W, r.width, scale.width) + detail::Lerp01(r.x, 0.0f, scale.x);
  r.height = detail::Lerp01(H, r.height, scale.height) + detail::Lerp01(r.y, 0.0f, scale.y);
  cam->SetPixelRect(r);
}

void CameraSafeArea::OnValidate() {
  IsRegistered(true);
  // Setting an unchanged registration does nothing, so edited weights need this separate apply to
  // take effect.
  if (isRegistered) Invoke("ApplySafeNow", [this] { ApplySafeNow(); }, 0.0f);
}

}  // namespace Stellkit
