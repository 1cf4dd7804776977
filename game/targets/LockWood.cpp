#include "targets/LockWood.h"

#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/tween/Tweens.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(LockWood)

void LockWood::Awake() {
  currentLevel = engine::FindObjectOfType<LevelEntity>();
  rb = GetComponent<engine::Rigidbody>();
  _collider = GetComponent<engine::Collider>();
}

void LockWood::FallDown() {
  // The board's own level, so that it goes with the level: a board left at the scene's root
  // outlives every level after it.
  if (LevelEntity* own = GetComponentInParent<LevelEntity>(true)) currentLevel = own;
  if (_collider) _collider->SetEnabled(true);
  if (rb) rb->isKinematic = false;
  transform()->SetParent(currentLevel ? currentLevel->transform() : nullptr, true);
  if (rb) {
    const float r1 = static_cast<float>(engine::Random::Range(-150, 150));
    const float r2 = static_cast<float>(engine::Random::Range(50, 100));
    const float r3 = static_cast<float>(engine::Random::Range(-30, 30));
    rb->AddForce(glm::vec3(1, 0, 0) * r1, engine::ForceMode::Force);
    rb->AddForce(glm::vec3(0, 1, 0) * r2, engine::ForceMode::Force);
    rb->AddTorque(glm::vec3(0, 1, 0) * r3, engine::ForceMode::Force);
  }
  Invoke("Deactiveted", [this] { Deactiveted(); }, kDeactivateDelay);
}

void LockWood::Deactiveted() {
  engine::Tweens::DOScale(transform(), glm::vec3(0.0f), 1.0f)
      .SetEase(engine::Ease::Linear)
      .OnComplete([self = engine::Ref<LockWood>(this)] {
        if (!self) return;
        self->gameObject()->SetActive(false);
        // Nothing will take a board down that found no level to fall into.
        if (!self->transform()->parent()) engine::Destroy(self->gameObject());
      });
}

}  // namespace Project::Zarnick
