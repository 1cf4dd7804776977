/*
 * Works out what a graphic takes from its surroundings: the opacity and switches of the groups
 * above it, its rectangle and canvas, and the part of that rectangle a straight fill shows. The
 * three group queries share one upward walk, so changing which groups count changes all of them.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_REGISTER_TYPE(CanvasGroup)
ENGINE_REGISTER_TYPE(Graphic)
ENGINE_REGISTER_TYPE(Text)
ENGINE_REGISTER_TYPE(Image)
ENGINE_REGISTER_TYPE(RawImage)

namespace {

// Walks the enabled groups from `go` up to the first that ignores its parents.
template <class F>
void ForEachGroup(const GameObject* go, F&& f) {
  // A null object visits no group, which leaves the callers' neutral 1 or true.
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      f(*g);
      // Stops only after the whole object is visited, so other groups beside the stopping one
      // still count.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}

}  // namespace

float CanvasGroup::GroupAlpha(const GameObject* go) {
  float a = 1.0f;
  // An alpha of 0.5 under a parent's 0.5 gives 0.25; if the lower group ignores its parents, the
  // result stays 0.5.
  ForEachGroup(go, [&](const CanvasGroup& g) { a *= std::clamp(g.alpha, 0.0f, 1.0f); });
  return a;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject* go) {
  bool ok = true;
  ForEachGroup(go, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject* go) {
  bool ok = true;
  ForEachGroup(go, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
  return ok;
}

RectTransform* Graphic::rectTransform() const {
  if (RectTransform* rt = rect_.get()) return rt;
  rect_ = GetComponent<RectTransform>();  // none yet: asked again next time
  return rect_.get();
}

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(true); }

float Graphic::EffectiveAlpha() const { return std::clamp(color.a, 0.0f, 1.0f) * CanvasGroup::GroupAlpha(gameObject()); }

float Image::clampedFillAmount() const { return std::clamp(fillAmount, 0.0f, 1.0f); }

Rect Image::FilledLocalRect() const {
  const RectTransform* rt = GetComponent<RectTransform>();
  Rect r = rt ? rt->rect() : Rect{};
  if (type != ImageType::Filled) return r;
  const float f = clampedFillAmount();
  if (fillMethod == FillMethod::Horizontal) {
    const float w = r.width * f;
    // With x = -100, width 200 and fill 0.25, w is 50: origin 1 starts at 50, any other value at
    // -100.
    return {fillOrigin == 1 ? r.xMax() - w : r.x, r.y, w, r.height};
  }
  if (fillMethod == FillMethod::Vertical) {
    const float h = r.height * f;
    return {r.x, fillOrigin == 1 ? r.yMax() - h : r.y, r.width, h};
  }
  return r;
}

}  // namespace engine
