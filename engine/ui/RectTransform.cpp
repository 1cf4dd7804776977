#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

ENGINE_REGISTER_TYPE(RectTransform)

namespace {

glm::vec2 ReferencePoint(const Rect& parent, glm::vec2 amin, glm::vec2 amax, glm::vec2 pivot) {
  return parent.position() + (amin + (amax - amin) * pivot) * parent.size();
}

}  // namespace

void RectTransform::CopyFieldsFrom(const Component& s, CopyContext& ctx) {
  auto& src = static_cast<RectTransform&>(const_cast<Component&>(s));
  CopyReflected(*this, src, ctx);
  size_ = src.size_;
  laidOut_ = src.laidOut_;
  sync_ = src.sync_;
  if (!sync_.valid) {
    // A copy of an element no pass has placed (a template): remember the Transform as copied,
    // so that a move made before the copy's first pass is not undone by it.
    sync_.hasSnapshot = true;
    sync_.snapshot = glm::vec2(src.transform()->localPosition());
  }
}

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

void RectTransform::Awake() {
  const Transform* parent = transform()->parent();
  const RectTransform* prt = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
  if (!prt) return;  // free elements and canvas roots are placed by the pass
  const Rect pr = prt->rect();
  Layout(&pr);
}

void RectTransform::Layout(const Rect* parentRect) {
  Transform* t = transform();
  const glm::vec3 localPos = t->localPosition();
  const glm::vec2 local(localPos);
  laidOut_ = true;
  if (!parentRect) {
    size_ = sizeDelta;
    sync_.valid = false;
    return;
  }
  if (sync_.valid) {
    if (local != sync_.local)
      anchoredPosition = local - ReferencePoint(sync_.parent, sync_.anchorMin, sync_.anchorMax, sync_.pivot);
  } else if (sync_.hasSnapshot && local != sync_.snapshot) {
    anchoredPosition = local - ReferencePoint(*parentRect, anchorMin, anchorMax, pivot);
  }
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
}

}  // namespace engine
