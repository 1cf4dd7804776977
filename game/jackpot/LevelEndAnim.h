#pragma once
// The big hand of the level's end scene: a slap, an idle, and hearts bursting above it. The
// hand's own animation clips call these three operations through their events.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"

namespace Project::Zarnick {

class LevelEndAnim : public engine::MonoBehaviour {
  ENGINE_COMPONENT(LevelEndAnim, engine::MonoBehaviour, HandAnim, HeartParticle)

  engine::Ref<engine::Animator> HandAnim;
  engine::Ref<engine::GameObject> HeartParticle;  // template

  void Awake() override;
  void OnDestroy() override;

  void HandSlapAnim();
  void HandIdleAnim();
  void HeartParticleSpawn();
};

}  // namespace Project::Zarnick
