#pragma once
// One board of a gate's lock. It hangs still until it falls: then it becomes a physical
// body, is thrown aside, and shrinks away a moment later.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "flow/LevelEntity.h"

namespace Project::Zarnick {

class LockWood : public engine::MonoBehaviour {
  ENGINE_COMPONENT(LockWood, engine::MonoBehaviour)

  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::Collider> _collider;
  engine::Ref<LevelEntity> currentLevel;  // the falling board leaves the gate for the level root

  static constexpr float kDeactivateDelay = 2.5f;

  void Awake() override;

  void FallDown();
  void Deactiveted();
};

}  // namespace Project::Zarnick
