/*
 * Narrows the canvas module's hit candidates to those under a point: each graphic's corners become
 * a quad in screen pixels, and the topmost quad that holds the point decides which button is
 * meant. Process runs that test on press and release and calls the button found above the hit. The
 * pressed button is the only thing remembered between frames, and each path that drops it calls
 * OnPointerUp on it.
 */
#include "engine/ui/EventSystem.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

const bool g_registered [[maybe_unused]] = [] {
  Engine::AddStageHook(FrameStage::Input, [] { EventSystem::Process(); }, 100);
  return true;
}();

float Cross(glm::vec2 a, glm::vec2 b, glm::vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Inside the (convex) quad, edges included. A quad squashed to a line or a point is never hit:
// an element scaled to zero is invisible.
bool InQuad(const glm::vec2 q[4], glm::vec2 p) {
  // Twice the signed area, from two triangles sharing a diagonal. An upright 2 by 3 element lists
  // its corners clockwise and gives -6 + -6 = -12, hence the abs.
  const float area = Cross(q[0], q[1], q[2]) + Cross(q[0], q[2], q[3]);
  if (std::abs(area) < 1e-6f) return false;
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    const float c = Cross(q[i], q[(i + 1) % 4], p);
    pos = pos || c > 0.0f;
    neg = neg || c < 0.0f;
  }
  // Mixed signs mean outside. Either winding passes, so an element seen mirrored can still be hit.
  return !(pos && neg);
}

bool Hits(const UiHitCandidate& c, glm::vec2 point) {
  glm::vec3 corners[4];
  c.graphic->rectTransform()->GetWorldCorners(corners);
  glm::vec2 q[4];
  if (!c.worldSpace) {
    for (int i = 0; i < 4; ++i) q[i] = glm::vec2(corners[i]);
  } else {
    Camera* cam = c.canvas->eventCamera();
    if (!cam) return false;
    for (int i = 0; i < 4; ++i) {
      const glm::vec3 s = cam->WorldToScreenPoint(corners[i]);
      if (s.z <= 0.0f) return false;  // behind the camera
      q[i] = glm::vec2(s);
    }
    // A quad may project past the camera's viewport, where nothing of it is seen.
    if (!cam->pixelRect().Contains(point)) return false;
  }
  return InQuad(q, point);
}

Button* ButtonOf(const RaycastResult& hit) { return hit.gameObject ? hit.gameObject->GetComponentInParent<Button>() : nullptr; }

}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 point) {
  std::vector<RaycastResult> out;
  for (const UiHitCandidate& c : HitCandidates()) {
    if (!Hits(c, point)) continue;
    out.push_back({c.graphic->gameObject(), c.graphic, c.canvas, c.sortingOrder, c.depth, c.worldSpace, point});
  }
  return out;
}

bool EventSystem::IsPointerOverGameObject() { return !RaycastAll(glm::vec2(Input::mousePosition)).empty(); }

void EventSystem::Process() {
  if (!clicksEnabled) {
    if (Button* b = pressed_.get()) b->OnPointerUp();
    pressed_ = nullptr;
    return;
  }
  const bool down = Input::GetMouseButtonDown(0);
  const bool up = Input::GetMouseButtonUp(0);
  if (!down && !up) return;
  const glm::vec2 point(Input::mousePosition);
  if (down) {
    if (Button* old = pressed_.get()) old->OnPointerUp();
    const auto hits = RaycastAll(point);
    // Only the front hit counts, so an element with no button above it still blocks the buttons
    // behind it.
    Button* b = hits.empty() ? nullptr : ButtonOf(hits.front());
    pressed_ = b;
    if (b) b->OnPointerDown();
  }
  // Not an else: a press and release sampled in the same frame run both blocks and still click.
  if (up) {
    Button* b = pressed_.get();
    pressed_ = nullptr;
    if (!b) return;
    b->OnPointerUp();
    const auto hits = RaycastAll(point);
    if (!hits.empty() && ButtonOf(hits.front()) == b) b->OnPointerClick();
  }
}

void EventSystem::Reset() {
  if (Button* b = pressed_.get()) b->OnPointerUp();
  pressed_ = nullptr;
}

}  // namespace engine
