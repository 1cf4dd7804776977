#pragma once
// The flying button's contacts: by the touched collider's tag, the target takes the button
// over. Contacts are ignored while the button sits in the runner's row.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "targets/ButtonBullet.h"

namespace Project::Zarnick {

class ButtonBulletTrigger : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ButtonBulletTrigger, engine::MonoBehaviour, triggeParticle)

  engine::Ref<ButtonBullet> buttonBullet;
  engine::Ref<engine::GameObject> triggeParticle;  // impact wave template

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Project::Zarnick
