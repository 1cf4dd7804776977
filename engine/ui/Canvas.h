#pragma once
// Canvases hold interface elements. An overlay canvas covers the screen: its world space is
// screen pixels (origin bottom-left), scaled by its scale factor, and it draws over the 3D view.
// A world-space canvas is an ordinary object in the scene whose elements are seen through a
// camera. Higher sorting orders draw on top and are hit-tested first; within a canvas later
// siblings draw over earlier ones and children over their parents.
//
// This module is the model only: layout, draw order and hit test. Renderers read DrawList().
//
// Layout data flow. Requirement: a frame's layout work grows with what changed, not with how
// many elements exist (every button carries a world-space label canvas; a stress frame has
// thousands). Assumption: an element's rectangle depends only on its own fields, its
// Transform's local x, y and its direct parent's rectangle; an overlay root canvas's also on
// the screen size and its scaler. It never depends on a world pose, so moving a world-space
// canvas (a flying button) moves its draw and costs no layout at all.
// Algorithm:
//  - write side: an element is queued (RectTransform::SetDirty, once per element) when it is
//    made or copied, when its parent changes (the Transform tells its object's components),
//    when code writes its fields through the setters or calls SetDirty, and when its parent's
//    rectangle changed size at a layout;
//  - each pass (after input, after the late updates, before a hit test or a draw list) first
//    checks the few overlay root canvases against the screen (size, scale factor, root pose)
//    and queues those that no longer fit, then lays out the queue: each element in its parent's
//    rectangle, queueing its children only when its own size changed;
//  - a canvas's own mode and rectangle fields are compared with its last layout while it is
//    new (the frame it is enabled in and the next), since canvases are set up in code right
//    after they are made; overlay canvases are compared at every pass. Later direct writes to
//    a world-space canvas go through the setters or SetDirty, as for every element: polling
//    the thousands of button labels twice a frame was a tenth of a stress frame;
//  - look-ups are resolved when components meet, not per layout: a canvas tells the rectangle
//    on its object that it is there when it wakes, a scaler tells its canvas, a graphic keeps
//    its rectangle once found;
//  - ForceUpdateCanvases lays out every element of every canvas: for code that wrote fields
//    directly and wants the result now (the old contract, kept for callers and tests).
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Ref.h"
#include "engine/camera/Camera.h"

namespace engine {

class Camera;
class CanvasScaler;
class Graphic;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

}  // namespace engine

ENGINE_ENUM_NAMES(engine::RenderMode, ScreenSpaceOverlay, WorldSpace)
ENGINE_ENUM_NAMES(engine::ScaleMode, ConstantPixelSize, ScaleWithScreenSize)

namespace engine {

class Canvas : public Behaviour {
 public:
  ENGINE_COMPONENT(Canvas, Behaviour, renderMode, sortingOrder, overrideSorting, scaleFactor, worldCamera)

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  // A canvas inside another sorts with its root unless it overrides the sorting.
  bool overrideSorting = false;
  float scaleFactor = 1.0f;   // overlay: canvas units to pixels (a CanvasScaler may drive it)
  Ref<Camera> worldCamera;    // world space: the camera it is seen and hit-tested through (else the main camera)

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The canvas whose sorting this one's elements follow (itself, or the root).
  const Canvas* sortingCanvas() const;
  // Overlay: the screen; world space: the viewport of its camera.
  Rect pixelRect() const;
  Camera* eventCamera() const;

  // Lays out what is queued and what the screen moved (see the note above); the frame does it
  // after input is sampled and after the late updates, and the hit test before it casts.
  static void UpdateCanvases();
  // Lays out every element of every active canvas now, queued or not (parents before children).
  static void ForceUpdateCanvases();
  // Enabled, active canvases in enabling order.
  static const std::vector<Canvas*>& All();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  ~Canvas() override;

 private:
  friend class RectTransform;
  friend class CanvasScaler;
  // Overlay root: pose, scale and rectangle fields of the screen; true when any had to change.
  bool FitToScreen();
  // Enabled canvases in enabling order. Pooled labels come and go by the hundred per second,
  // so a canvas leaves a hole at its slot (closed up now and then, keeping the order) instead
  // of a search and a shift of the whole list.
  static std::vector<Canvas*>& List();
  static void CloseHoles();
  static inline size_t holes_ = 0;
  // The canvases each pass compares: overlay ones, and the others while they are new.
  static std::vector<Canvas*>& Watched();
  void Unwatch();
  bool watched_ = false;
  int64_t watchUntil_ = 0;  // the last frame a world-space canvas is compared in
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);
  size_t slot_ = kNoSlot;
  RenderMode laidMode_ = RenderMode::ScreenSpaceOverlay;  // the mode its last layout used
  void Unlist();
  Ref<RectTransform> rect_;
  Ref<CanvasScaler> scaler_;
  // What the last FitToScreen read, and whether it found everything in place.
  bool fitSettled_ = false;
  uint64_t fitVersion_ = 0;
  glm::vec2 fitScreen_{0.0f};
  float fitScale_ = 0.0f;
  mutable uint64_t rootKnownAt_ = 0;  // the structure version isRoot_ was found at
  mutable bool isRoot_ = true;
};

// Drives the scale factor of an overlay root canvas from the screen size.
class CanvasScaler : public Behaviour {
 public:
  ENGINE_COMPONENT(CanvasScaler, Behaviour, uiScaleMode, scaleFactor, referenceResolution, matchWidthOrHeight)

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;                        // ConstantPixelSize
  glm::vec2 referenceResolution{800.0f, 600.0f};   // ScaleWithScreenSize
  float matchWidthOrHeight = 0.0f;                 // 0 match width, 1 match height, between: blend

  float ComputeScaleFactor(glm::vec2 screen) const;

  void Awake() override;
  void OnDestroy() override;
};

// Makes the elements of its canvas hittable: a canvas without one is only drawn.
class GraphicRaycaster : public Behaviour {
 public:
  ENGINE_COMPONENT(GraphicRaycaster, Behaviour)
};

// One element to draw, back to front.
struct UiDrawItem {
  const Graphic* graphic = nullptr;
  const Canvas* canvas = nullptr;  // the element's nearest canvas
  bool worldSpace = false;
  // World corners (bottom-left, top-left, top-right, bottom-right); on an overlay canvas these
  // are screen pixels, origin bottom-left.
  glm::vec3 corners[4];
  Color color;       // the graphic's color with the groups' alpha applied
  float scale = 1;   // world units per canvas unit along x: font sizes times this give pixels (overlay)
};

// Every visible element of every active canvas, in drawing order (world-space canvases first,
// then overlay canvases by sorting order; within a canvas in hierarchy order). Lays out first.
std::vector<UiDrawItem> DrawList();

// The same walk, in hit-test terms: every element the pointer may hit, topmost first.
struct UiHitCandidate {
  Graphic* graphic;
  Canvas* canvas;
  int sortingOrder;
  bool worldSpace;
  int depth;  // drawing order within its sorting group
};
std::vector<UiHitCandidate> HitCandidates();

}  // namespace engine
