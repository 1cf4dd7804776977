/*
 * Keeps a rectangle's anchors in step with the safe area by listening to the app-wide change
 * event. Registration needs both a canvas and a rectangle, and applies the anchors once before it
 * reports success.
 */
#include "CanvasSafeArea.h"

#include "AppUtil.h"
#include "SafeAreaFit.h"
#include "engine/Application.h"
#include "engine/Log.h"

namespace Stellkit {

ENGINE_REGISTER_TYPE(CanvasSafeArea)

bool CanvasSafeArea::TryRegister(bool doRegister) {
  if (!detail::InPlayingScene(gameObject())) return false;
  if (!doRegister) {
    AppUtil::CallSafeAreaChange.RemoveListener(this, &CanvasSafeArea::ApplySafeNow);
    return false;
  }
  // Only empty references are looked up, so assigned ones stay. Both are checked before the
  // listener is added, which means a failed registration leaves no subscription behind.
  if (!canvas) canvas = GetComponentInParent<engine::Canvas>(true);
  if (!safeAreaTransform) safeAreaTransform = GetComponent<engine::RectTransform>();
  if (!canvas || !safeAreaTransform) return false;
  AppUtil::CallSafeAreaChange.AddListener(this, &CanvasSafeArea::ApplySafeNow);
  // isRegistered is still false here, and without this flag ApplySafeNow would return at once.
  applyingRegistration_ = true;
  ApplySafeNow();
  applyingRegistration_ = false;
  return true;
}

void CanvasSafeArea::ApplySafeNow() {
  if (!isRegistered && !applyingRegistration_) return;
  if (!canvas || !safeAreaTransform) return;
  if (canDebug) engine::Log::Info(gameObject()->name + ":ApplySafeNow", this);
  const engine::Rect s = engine::Screen::safeArea;
  const engine::Rect pixels = canvas->pixelRect();
  if (pixels.width <= 0 || pixels.height <= 0) return;  // no screen yet: nothing to fit to
  const float Wc = pixels.width, Hc = pixels.height;
  // Anchors are fractions of the canvas: with a width of 1000 and a safe area from 100 to 900,
  // full weights give 0.1 and 0.9.
  safeAreaTransform->anchorMin = {detail::Lerp01(0.0f, s.x / Wc, scale.x), detail::Lerp01(0.0f, s.y / Hc, scale.y)};
  safeAreaTransform->anchorMax = {detail::Lerp01(1.0f, (s.x + s.width) / Wc, scale.width),
                                  detail::Lerp01(1.0f, (s.y + s.height) / Hc, scale.height)};
  safeAreaTransform->SetDirty();  // the next layout pass takes the new anchors
}

void CanvasSafeArea::OnValidate() {
  IsRegistered(true);
  if (isRegistered) Invoke("ApplySafeNow", [this] { ApplySafeNow(); }, 0.0f);
}

}  // namespace Stellkit
