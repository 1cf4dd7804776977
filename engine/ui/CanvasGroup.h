#pragma once
// Opacity and interaction switches for a whole subtree. Alphas multiply down the hierarchy;
// a group that does not block raycasts takes its subtree out of the hit test; a group that is
// not interactable makes the controls below ignore clicks (they still block).
// `ignoreParentGroups` stops the walk at this group.
#include "engine/Component.h"

namespace engine {

class GameObject;

class CanvasGroup : public Behaviour {
 public:
  ENGINE_COMPONENT(CanvasGroup, Behaviour, alpha, interactable, blocksRaycasts, ignoreParentGroups)

  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Product of the enabled groups' alphas from `go` up (clamped to 0..1 each).
  static float GroupAlpha(const GameObject* go);
  static bool GroupsAllowInteraction(const GameObject* go);
  static bool GroupsBlockRaycasts(const GameObject* go);
};

}  // namespace engine
