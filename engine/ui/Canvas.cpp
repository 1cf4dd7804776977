#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/StructureVersion.h"
#include "engine/Time.h"
#include "engine/camera/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_REGISTER_TYPE(Canvas)
ENGINE_REGISTER_TYPE(CanvasScaler)
ENGINE_REGISTER_TYPE(GraphicRaycaster)

namespace {

// Layout runs after input is sampled (so the frame's code and hit tests see the current screen)
// and after the late updates (so the renderer sees what the frame's code changed).
const bool g_registered [[maybe_unused]] = [] {
  Engine::AddStageHook(FrameStage::Input, [] { Canvas::UpdateCanvases(); }, 50);
  Engine::AddStageHook(FrameStage::LateUpdate, [] { Canvas::UpdateCanvases(); }, 100);
  return true;
}();

bool Near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(1e-4f))); }

// Every element under `t`, inactive ones too: pooled elements are placed by code while hidden
// and must already have a layout to compare against.
void QueueTree(Transform* t) {
  if (RectTransform* rt = t->gameObject()->GetComponent<RectTransform>()) rt->SetDirty();
  for (Transform* child : t->children()) QueueTree(child);
}

// The canvases under `t` (and on it): a canvas switched on or off above them turns them from
// roots into elements or back, which changes their layout and nothing else's.
void QueueCanvases(Transform* t) {
  if (Canvas* c = t->gameObject()->GetComponent<Canvas>())
    if (RectTransform* rt = c->GetComponent<RectTransform>()) rt->SetDirty();
  for (Transform* child : t->children()) QueueCanvases(child);
}

// ---------------------------------------------------------------- the walk shared by drawing and hit testing
struct Entry {
  Graphic* graphic;
  Canvas* canvas;
  int depth;
};
struct Group {
  const Canvas* sorting;
  bool world;
  int order;
  float distance;  // world space: from its camera; nearer draws later
  size_t seq;
  std::vector<Entry> entries;
};

void Walk(Transform* t, Canvas* nearest, size_t group, std::vector<Group>& groups) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  if (Canvas* c = go->GetComponent<Canvas>()) {
    if (!c->enabled()) return;  // a switched-off canvas hides everything in it
    if (c != nearest) {
      nearest = c;
      if (c->overrideSorting && groups[group].sorting != c) {
        const Group& outer = groups[group];
        groups.push_back({c, outer.world, c->sortingOrder, outer.distance, groups.size(), {}});
        group = groups.size() - 1;
      }
    }
  }
  for (Graphic* g : go->GetComponents<Graphic>())
    if (g->enabled()) groups[group].entries.push_back({g, nearest, static_cast<int>(groups[group].entries.size())});
  for (Transform* child : t->children()) Walk(child, nearest, group, groups);
}

// Groups in drawing order: world space first (far to near, then by order), overlay last by order.
std::vector<Group> CollectGroups() {
  Canvas::UpdateCanvases();
  std::vector<Group> groups;
  for (Canvas* c : std::vector<Canvas*>(Canvas::All())) {
    if (!c->isRootCanvas()) continue;
    const bool world = c->renderMode == RenderMode::WorldSpace;
    float distance = 0.0f;
    if (world) {
      if (Camera* cam = c->eventCamera()) distance = glm::distance(cam->transform()->position(), c->transform()->position());
    }
    groups.push_back({c, world, c->sortingOrder, distance, groups.size(), {}});
    Walk(c->transform(), c, groups.size() - 1, groups);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.world != b.world) return a.world;
    if (a.order != b.order) return a.order < b.order;
    if (a.world && a.distance != b.distance) return a.distance > b.distance;
    return a.seq < b.seq;
  });
  return groups;
}

}  // namespace

// ---------------------------------------------------------------- Canvas
void Canvas::Awake() {
  // Every canvas is a rectangle; one made in code or declared without it gets it here.
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) rt = gameObject()->AddComponent<RectTransform>();
  rect_ = rt;
  rt->canvas_ = this;
  if (!scaler_) scaler_ = GetComponent<CanvasScaler>();
}

std::vector<Canvas*>& Canvas::List() {
  // Never freed: canvases destroyed during static destruction still take themselves off.
  static auto* list = new std::vector<Canvas*>();
  return *list;
}

void Canvas::CloseHoles() {
  std::vector<Canvas*>& list = List();
  size_t n = 0;
  for (Canvas* c : list)
    if (c) {
      c->slot_ = n;
      list[n++] = c;
    }
  list.resize(n);
  holes_ = 0;
}

const std::vector<Canvas*>& Canvas::All() {
  CloseHoles();
  return List();
}

void Canvas::Unlist() {
  if (slot_ == kNoSlot) return;
  std::vector<Canvas*>& list = List();
  list[slot_] = nullptr;
  slot_ = kNoSlot;
  if (++holes_ > 64 && holes_ * 2 > list.size()) CloseHoles();
}

std::vector<Canvas*>& Canvas::Watched() {
  static auto* list = new std::vector<Canvas*>();  // never freed, as List()
  return *list;
}

void Canvas::Unwatch() {
  if (!watched_) return;
  std::erase(Watched(), this);
  watched_ = false;
}

Canvas::~Canvas() {  // scenes torn down without disabling
  Unlist();
  Unwatch();
}

void Canvas::OnEnable() {
  if (slot_ == kNoSlot) {
    slot_ = List().size();
    List().push_back(this);
  }
  watchUntil_ = Time::frameCount + 1;
  if (!watched_) {
    watched_ = true;
    Watched().push_back(this);
  }
  // The canvases at and below this one may have changed between root and element.
  QueueCanvases(transform());
  // Laid out at once, so that code running before the next pass already sees screen pixels.
  RectTransform::LayoutQueued();
}

void Canvas::OnDisable() {
  Unlist();
  Unwatch();
  QueueCanvases(transform());
}

bool Canvas::FitToScreen() {
  RectTransform* rt = rect_.get();
  Transform* t = transform();
  if (CanvasScaler* scaler = scaler_.get(); scaler && scaler->enabled())
    scaleFactor = scaler->ComputeScaleFactor({static_cast<float>(Screen::width), static_cast<float>(Screen::height)});
  if (!(scaleFactor > 0.0f) || !std::isfinite(scaleFactor)) scaleFactor = 1.0f;
  const float s = scaleFactor;
  const glm::vec2 screen(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
  // A pass that found everything in place stands while nothing it reads has changed: the
  // transform's version (its pose, its parent's and the chain above), the screen, the scale
  // factor and the rectangle's fields.
  if (fitSettled_ && fitVersion_ == t->version() && fitScreen_ == screen && fitScale_ == s &&
      (!rt || (rt->pivot == glm::vec2(0.5f) && rt->anchorMin == glm::vec2(0.0f) && rt->anchorMax == glm::vec2(0.0f) &&
               rt->sizeDelta == screen / s && rt->rect().size() == screen / s)))
    return false;
  bool changed = false;
  const glm::vec3 centre(Screen::width * 0.5f, Screen::height * 0.5f, 0.0f);
  if (!Near(t->position(), centre)) t->SetPosition(centre), changed = true;
  if (t->rotation() != glm::quat(1, 0, 0, 0)) t->SetRotation(glm::quat(1, 0, 0, 0)), changed = true;
  glm::vec3 parentScale = t->parent() ? t->parent()->lossyScale() : glm::vec3(1.0f);
  for (int i = 0; i < 3; ++i)
    if (std::abs(parentScale[i]) < 1e-12f) parentScale[i] = 1.0f;
  const glm::vec3 local = glm::vec3(s) / parentScale;
  if (!Near(t->localScale(), local)) t->SetLocalScale(local), changed = true;
  if (rt) {
    const glm::vec2 size = glm::vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)) / s;
    if (rt->pivot != glm::vec2(0.5f) || rt->anchorMin != glm::vec2(0.0f) || rt->anchorMax != glm::vec2(0.0f) ||
        rt->sizeDelta != size || rt->rect().size() != size)
      changed = true;
    rt->pivot = glm::vec2(0.5f);
    rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
    rt->sizeDelta = size;
  }
  fitSettled_ = !changed;
  fitVersion_ = t->version();
  fitScreen_ = screen;
  fitScale_ = s;
  return changed;
}

bool Canvas::isRootCanvas() const {
  // Asked of every overlay canvas at each pass; the answer holds while the hierarchy stands.
  if (rootKnownAt_ == StructureVersion::Current()) return isRoot_;
  isRoot_ = true;
  for (const Transform* t = transform()->parent(); t && isRoot_; t = t->parent())
    if (const Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) isRoot_ = false;
  rootKnownAt_ = StructureVersion::Current();
  return isRoot_;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) root = c;
  return root;
}

const Canvas* Canvas::sortingCanvas() const {
  for (const Transform* t = transform(); t; t = t->parent()) {
    const Canvas* c = t->gameObject()->GetComponent<Canvas>();
    if (!c || !c->enabled()) continue;
    if (c->overrideSorting || c->isRootCanvas()) return c;
  }
  return this;
}

Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  if (Camera* cam = root->worldCamera.get(); cam && cam->isActiveAndEnabled()) return cam;
  return Camera::main();
}

Rect Canvas::pixelRect() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode == RenderMode::WorldSpace) {
    if (Camera* cam = eventCamera()) return cam->pixelRect();
  }
  return {0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

void Canvas::UpdateCanvases() {
  // The screen is the one input no element can report: the overlay roots (a handful) are
  // checked against it each pass. A canvas's own mode and rectangle are compared with its last
  // layout too (canvases are set up in code right after they are made); the elements inside
  // say when they change.
  std::vector<Canvas*>& watched = Watched();
  size_t kept = 0;
  for (Canvas* c : watched) {
    if (RectTransform* rt = c->rect_.get(); rt && !rt->dirty()) {
      if (c->renderMode == RenderMode::ScreenSpaceOverlay && c->isRootCanvas()) {
        if (c->FitToScreen()) rt->SetDirty();
      } else if (c->renderMode != c->laidMode_ || rt->FieldsChanged()) {
        rt->SetDirty();
      }
    }
    if (c->renderMode == RenderMode::ScreenSpaceOverlay || Time::frameCount <= c->watchUntil_) watched[kept++] = c;
    else c->watched_ = false;
  }
  watched.resize(kept);
  RectTransform::LayoutQueued();
}

void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : std::vector<Canvas*>(All()))
    if (c->isRootCanvas()) QueueTree(c->transform());
  UpdateCanvases();
}

void CanvasScaler::Awake() {
  if (Canvas* c = GetComponent<Canvas>()) c->scaler_ = this;
}

void CanvasScaler::OnDestroy() {
  if (Canvas* c = GetComponent<Canvas>(); c && c->scaler_.get() == this) c->scaler_ = nullptr;
}

float CanvasScaler::ComputeScaleFactor(glm::vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
  // Blend in log space, so that a screen twice as wide and half as high stays at scale 1 at 0.5.
  const float logW = std::log2(screen.x / referenceResolution.x);
  const float logH = std::log2(screen.y / referenceResolution.y);
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(logW + (logH - logW) * m);
}

// ---------------------------------------------------------------- draw list and hit candidates
std::vector<UiDrawItem> DrawList() {
  std::vector<UiDrawItem> out;
  for (const Group& g : CollectGroups()) {
    for (const Entry& e : g.entries) {
      const RectTransform* rt = e.graphic->rectTransform();
      if (!rt) continue;
      UiDrawItem item;
      item.graphic = e.graphic;
      item.canvas = e.canvas;
      item.worldSpace = g.world;
      rt->GetWorldCorners(item.corners);
      item.color = e.graphic->color;
      item.color.a = e.graphic->EffectiveAlpha();
      item.scale = e.graphic->transform()->lossyScale().x;
      out.push_back(item);
    }
  }
  return out;
}

std::vector<UiHitCandidate> HitCandidates() {
  std::vector<UiHitCandidate> out;
  const std::vector<Group> groups = CollectGroups();
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    for (auto e = g->entries.rbegin(); e != g->entries.rend(); ++e) {
      Graphic* gr = e->graphic;
      if (!gr->raycastTarget || !gr->rectTransform()) continue;
      auto* raycaster = e->canvas->GetComponent<GraphicRaycaster>();
      if (!raycaster || !raycaster->enabled()) continue;
      if (!CanvasGroup::GroupsBlockRaycasts(gr->gameObject())) continue;
      out.push_back({gr, e->canvas, g->order, g->world, e->depth});
    }
  }
  return out;
}

}  // namespace engine
