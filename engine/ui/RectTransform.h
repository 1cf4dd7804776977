#pragma once
// The rectangle of an interface element, laid out inside its parent's rectangle.
//
// The object's Transform keeps the element's pose (an overlay canvas's world space is screen
// pixels, so tweens and code move elements through the Transform as usual); this component adds
// the rectangle: anchors (fractions of the parent rectangle), pivot (fraction of its own),
// anchoredPosition (pivot relative to the anchors' reference point) and sizeDelta (size beyond
// the anchors' span). The layout pass (Canvas::ForceUpdateCanvases) derives the rectangle and
// the Transform's local x, y from these, so an element anchored to a corner stays there when the
// screen changes size.
//
// Both the Transform and anchoredPosition may be written between passes. The pass tells them
// apart by what it wrote last time: a Transform moved since then wins (anchoredPosition is
// re-derived from it), otherwise anchoredPosition, anchors or the parent's size moved the element.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Rect.h"

namespace engine {

class RectTransform final : public Component {
 public:
  ENGINE_REFLECT_BODY(RectTransform, Component, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta)
  void CopyFieldsFrom(const Component& src, CopyContext& ctx) override;

 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};

  // In the element's local space, relative to its pivot, as of the last layout pass (before the
  // first pass: from sizeDelta alone).
  Rect rect() const;
  // World corners of rect(): bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(glm::vec3 out[4]) const;
  // Axis-aligned bounds of the world corners in x, y: the screen rectangle of an element on an
  // overlay canvas.
  Rect WorldRect() const;

  // Lays this element out inside `parentRect` (the parent's rect(), in the parent's local
  // space), or, with null, as a free element whose size is sizeDelta and whose position is the
  // Transform's own. Called by the layout pass, parents before children.
  void Layout(const Rect* parentRect);

 private:
  struct Sync {
    bool valid = false;          // a pass has placed this element
    glm::vec2 local{0.0f};       // the Transform's local x, y written by that pass
    Rect parent;                 // and what it was derived from
    glm::vec2 anchorMin{0.0f}, anchorMax{0.0f}, pivot{0.0f};
    bool hasSnapshot = false;    // copies: the Transform as it was copied, before any pass
    glm::vec2 snapshot{0.0f};
  };
  glm::vec2 size_{0.0f};
  bool laidOut_ = false;
  Sync sync_;
};

}  // namespace engine
