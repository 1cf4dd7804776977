#pragma once
// The rectangle of an interface element, laid out inside its parent's rectangle.
//
// The object's Transform keeps the element's pose (an overlay canvas's world space is screen
// pixels, so tweens and code move elements through the Transform as usual); this component adds
// the rectangle: anchors (fractions of the parent rectangle), pivot (fraction of its own),
// anchoredPosition (pivot relative to the anchors' reference point) and sizeDelta (size beyond
// the anchors' span). Layout derives the rectangle and the Transform's local x, y from these,
// so an element anchored to a corner stays there when the screen changes size.
//
// Layout runs for what changed (see Canvas.h for the whole flow). An element is queued for its
// next layout when it is made or copied, when its parent changes, when the rectangle of its
// parent changes size, and when code says so with SetDirty(). The fields are plain fields:
// code that writes them directly calls SetDirty() after (or uses the setters, which do), or
// lays everything out with Canvas::ForceUpdateCanvases(). The rectangle of a canvas itself is
// compared with its last layout at every pass, so a canvas set up in code needs neither.
//
// Both the Transform and anchoredPosition may be written between layouts. A layout tells them
// apart by what it wrote last time: a Transform moved since then wins (anchoredPosition is
// re-derived from it), otherwise anchoredPosition, anchors or the parent's size moved the
// element. A move through the Transform alone queues nothing: the pose is already where the
// code put it, and anchoredPosition catches up at the element's next layout.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Ref.h"

namespace engine {

class Canvas;

class RectTransform final : public Component {
 public:
  ENGINE_REFLECT_BODY(RectTransform, Component, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta)
  void CopyFieldsFrom(const Component& src, CopyContext& ctx) override;

 public:
  RectTransform();

  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};

  // Each writes the field and queues the element when the value changed.
  void SetAnchorMin(glm::vec2 v);
  void SetAnchorMax(glm::vec2 v);
  void SetPivot(glm::vec2 v);
  void SetAnchoredPosition(glm::vec2 v);
  void SetSizeDelta(glm::vec2 v);
  // Queues the element for the next layout (once, however often it is called).
  void SetDirty();
  bool dirty() const { return queued_; }
  // True when a field differs from what the last layout used (always before the first).
  bool FieldsChanged() const;

  // In the element's local space, relative to its pivot, as of the last layout (before the
  // first: from sizeDelta alone).
  Rect rect() const;
  // World corners of rect(): bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(glm::vec3 out[4]) const;
  // Axis-aligned bounds of the world corners in x, y: the screen rectangle of an element on an
  // overlay canvas.
  Rect WorldRect() const;

  // Lays this element out inside `parentRect` (the parent's rect(), in the parent's local
  // space), or, with null, as a free element whose size is sizeDelta and whose position is the
  // Transform's own. True when its rectangle changed size (or this was its first layout): the
  // children's layouts depend on it.
  bool Layout(const Rect* parentRect);

  // The rectangle of the direct parent, if it has one: what this element is laid out in.
  RectTransform* parentRect() const;
  // The canvas on this same object, if any (set by the canvas when it wakes).
  Canvas* ownCanvas() const;

  // Lays out every queued element (parents' size changes queue their children, so one call
  // settles the whole queue). Elements outside any scene (templates) are dropped: their copies
  // are queued on their own.
  static void LayoutQueued();
  // Element layouts done since the program started: what the tests read to see that a frame
  // with nothing changed lays nothing out.
  static uint64_t LayoutCount() { return layoutCount_; }

  // Takes its place at once, so that what code does to the Transform before the next layout is
  // measured against a layout.
  void Awake() override;
  void OnTransformParentChanged() override;

 private:
  friend class Canvas;
  struct Sync {
    bool valid = false;          // a layout has placed this element inside a parent
    glm::vec2 local{0.0f};       // the Transform's local x, y written by that layout
    Rect parent;                 // and what it was derived from
    glm::vec2 anchorMin{0.0f}, anchorMax{0.0f}, pivot{0.0f};
    bool hasSnapshot = false;    // copies: the Transform as it was copied, before any layout
    glm::vec2 snapshot{0.0f};
  };
  // Lays out this element as the kind of element it is (an overlay root canvas covers the
  // screen; anything else sits in its parent's rectangle) and queues its children when its size
  // changed.
  void LayoutHere();
  void QueueChildren();
  void Remember();

  glm::vec2 size_{0.0f};
  bool laidOut_ = false;
  // The fields as the last layout read them (FieldsChanged).
  glm::vec2 laidAnchorMin_{0.0f}, laidAnchorMax_{0.0f}, laidPivot_{0.0f}, laidAnchored_{0.0f}, laidSizeDelta_{0.0f};
  bool queued_ = false;
  Sync sync_;
  Ref<Canvas> canvas_;

  static inline std::vector<Ref<RectTransform>> queue_;
  static inline uint64_t layoutCount_ = 0;
};

}  // namespace engine
