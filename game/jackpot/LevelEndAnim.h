#pragma once
// The big hand of the level's end scene: a slap, an idle, and hearts bursting above it. The
// hand's own animation clips call these three operations through their events.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"

namespace Project::Zarnick {

class LevelEndAnim : public engine::MonoBehaviour {
  ENGINE_COMPONENT(LevelEndAnim, engine::MonoBehaviour, HandAnim, HeartParticle)

  engine::Ref<engine::Animator> HandAnim;
  engine::Ref<engine::GameObject> HeartParticle;  // template

  LevelEndAnim();
  ~LevelEndAnim() override;
  void Awake() override;
  void OnDestroy() override;

  // Every hand that exists, in the scene or not (templates, hidden ones), in creation order: a
  // level finds its own among these few rather than by a search of its whole tree.
  static const std::vector<LevelEndAnim*>& All() { return all_; }

  void HandSlapAnim();
  void HandIdleAnim();
  void HeartParticleSpawn();

 private:
  static inline std::vector<LevelEndAnim*> all_;
};

}  // namespace Project::Zarnick
