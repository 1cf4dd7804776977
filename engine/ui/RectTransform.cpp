/*
 * Turns anchors, pivot, anchoredPosition and sizeDelta into a size and a local x, y inside the
 * parent's rectangle, and reads a move of the Transform made by code back into anchoredPosition.
 * SetDirty fills one shared queue and LayoutQueued drains it; LayoutHere chooses the rectangle to
 * lay out against, and Layout does the arithmetic. When Layout reports a new size the children
 * join the same queue, so a change travels down only as far as sizes change.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

ENGINE_REGISTER_TYPE(RectTransform)

namespace {

// The point in the parent's space that anchoredPosition is measured from: the pivot's place
// between the two anchors. For a parent from x = -100 with width 200, anchors 0.25 and 0.75 and
// pivot 0 give -100 + 0.25 * 200 = -50.
glm::vec2 ReferencePoint(const Rect& parent, glm::vec2 amin, glm::vec2 amax, glm::vec2 pivot) {
  return parent.position() + (amin + (amax - amin) * pivot) * parent.size();
}

bool g_draining = false;

}  // namespace

// A new element has never been laid out: whatever code sets up before the next layout counts.
RectTransform::RectTransform() { SetDirty(); }

void RectTransform::CopyFieldsFrom(const Component& s, CopyContext& ctx) {
  auto& src = static_cast<RectTransform&>(const_cast<Component&>(s));
  CopyReflected(*this, src, ctx);
  // The laid-out state comes along, so the copy's rect() answers with the source's size before its
  // own first layout, and a move of the copy is measured from the source's last placement.
  size_ = src.size_;
  laidOut_ = src.laidOut_;
  sync_ = src.sync_;
  if (!sync_.valid) {
    // A copy of an element no layout has placed (a template): remember the Transform as copied,
    // so that a move made before the copy's first layout is not undone by it.
    sync_.hasSnapshot = true;
    sync_.snapshot = glm::vec2(src.transform()->localPosition());
  }
}

void RectTransform::SetDirty() {
  if (queued_) return;
  queued_ = true;
  queue_.emplace_back(this);
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
  if (anchorMin != v) anchorMin = v, SetDirty();
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
  if (anchorMax != v) anchorMax = v, SetDirty();
}
void RectTransform::SetPivot(glm::vec2 v) {
  if (pivot != v) pivot = v, SetDirty();
}
void RectTransform::SetAnchoredPosition(glm::vec2 v) {
  if (anchoredPosition != v) anchoredPosition = v, SetDirty();
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
  if (sizeDelta != v) sizeDelta = v, SetDirty();
}

// Catches fields written directly, past the setters, by comparing them with what Remember kept. A
// moved Transform does not show here; Layout detects that itself.
bool RectTransform::FieldsChanged() const {
  return !laidOut_ || anchorMin != laidAnchorMin_ || anchorMax != laidAnchorMax_ || pivot != laidPivot_ ||
         anchoredPosition != laidAnchored_ || sizeDelta != laidSizeDelta_;
}

// Local space has its origin at the pivot: size 200 by 50 with pivot (0.5, 0) spans x from -100 to
// 100 and y from 0 to 50. Before the first layout sizeDelta stands in for the size, which is exact
// only when the anchors coincide.
Rect RectTransform::rect() const {
  const glm::vec2 size = laidOut_ ? size_ : sizeDelta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) const {
  const Rect r = rect();
  const Transform* t = transform();
  out[0] = t->TransformPoint({r.xMin(), r.yMin(), 0});
  out[1] = t->TransformPoint({r.xMin(), r.yMax(), 0});
  out[2] = t->TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = t->TransformPoint({r.xMax(), r.yMin(), 0});
}

// Axis-aligned bounds in x and y, so a rotated element gets a rectangle larger than itself.
Rect RectTransform::WorldRect() const {
  glm::vec3 c[4];
  GetWorldCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Canvas* RectTransform::ownCanvas() const { return canvas_.get(); }

RectTransform* RectTransform::parentRect() const {
  const Transform* parent = transform()->parent();
  return parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

void RectTransform::Awake() {
  SetDirty();
  const RectTransform* prt = parentRect();
  if (!prt) return;  // free elements and canvas roots are placed by the next layout
  const Rect pr = prt->rect();
  // Gives the element a usable size and place at once. It stays queued, because the parent's own
  // rectangle may still change at the next layout.
  Layout(&pr);
}

void RectTransform::OnTransformParentChanged() { SetDirty(); }

bool RectTransform::Layout(const Rect* parentRect) {
  ++layoutCount_;
  Transform* t = transform();
  const glm::vec3 localPos = t->localPosition();
  const glm::vec2 local(localPos);
  const glm::vec2 oldSize = size_;
  const bool first = !laidOut_;
  laidOut_ = true;
  if (!parentRect) {
    size_ = sizeDelta;
    // The position is left alone here, and the old parent's data must not be used to interpret a
    // later move.
    sync_.valid = false;
    Remember();
    return first || size_ != oldSize;
  }
  // A position other than the one last written means code moved the Transform, and that move
  // replaces anchoredPosition. It is measured with the old parent and anchors, so a resize is not
  // mistaken for part of the move: anchored at the right edge, x = 100, a move to 70 gives -30,
  // and if that edge is now at 150 the element lands at 120.
  if (sync_.valid) {
    if (local != sync_.local)
      anchoredPosition = local - ReferencePoint(sync_.parent, sync_.anchorMin, sync_.anchorMax, sync_.pivot);
  } else if (sync_.hasSnapshot && local != sync_.snapshot) {
    anchoredPosition = local - ReferencePoint(*parentRect, anchorMin, anchorMax, pivot);
  }
  // The anchors' share of the parent plus sizeDelta: anchors 0 to 1 in a width of 200 with
  // sizeDelta -20 give 180.
  size_ = (anchorMax - anchorMin) * parentRect->size() + sizeDelta;
  const glm::vec2 want = ReferencePoint(*parentRect, anchorMin, anchorMax, pivot) + anchoredPosition;
  if (want != local) t->SetLocalPosition({want, localPos.z});
  sync_.valid = true;
  sync_.hasSnapshot = false;
  sync_.local = want;
  sync_.parent = *parentRect;
  sync_.anchorMin = anchorMin;
  sync_.anchorMax = anchorMax;
  sync_.pivot = pivot;
  Remember();
  return first || size_ != oldSize;
}

void RectTransform::Remember() {
  laidAnchorMin_ = anchorMin;
  laidAnchorMax_ = anchorMax;
  laidPivot_ = pivot;
  laidAnchored_ = anchoredPosition;
  laidSizeDelta_ = sizeDelta;
}

void RectTransform::QueueChildren() {
  // Only direct children are reached, matching parentRect(): an object without a RectTransform in
  // between ends the chain.
  for (Transform* child : transform()->children())
    if (RectTransform* rt = child->gameObject()->GetComponent<RectTransform>()) rt->SetDirty();
}

void RectTransform::LayoutHere() {
  bool resized;
  Canvas* c = canvas_.get();
  if (c) c->laidMode_ = c->renderMode;
  if (c && c->enabled() && c->renderMode == RenderMode::ScreenSpaceOverlay && c->isRootCanvas()) {
    // Must come before Layout, which takes the root's size from the sizeDelta this sets.
    c->FitToScreen();
    resized = Layout(nullptr);
  } else if (const RectTransform* p = parentRect()) {
    const Rect pr = p->rect();
    resized = Layout(&pr);
  } else {
    resized = Layout(nullptr);
  }
  if (resized) QueueChildren();
}

void RectTransform::LayoutQueued() {
  if (g_draining) return;  // a layout never enables anything, but a nested call must not re-enter
  g_draining = true;
  // By index: layouts queue the children of elements that changed size.
  for (size_t i = 0; i < queue_.size(); ++i) {
    RectTransform* rt = queue_[i].get();
    if (!rt) continue;  // destroyed while queued
    // Cleared before the layout, so a SetDirty raised during it adds a new entry to this pass
    // instead of being lost.
    rt->queued_ = false;
    const GameObject* go = rt->gameObject();
    // An element outside a scene leaves the queue without a layout and needs another SetDirty to
    // be placed.
    if (!go || !go->scene()) continue;
    rt->LayoutHere();
  }
  queue_.clear();
  g_draining = false;
}

}  // namespace engine
