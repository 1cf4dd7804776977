#include "jackpot/Money.h"

#include <glm/vec2.hpp>

#include "ManagerPool.h"
#include "engine/camera/Camera.h"
#include "engine/tween/Tweens.h"
#include "flow/GameManager.h"
#include "flow/Signals.h"
#include "jackpot/MoneyFlow.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Money)

namespace {
std::vector<Money*>& LiveList() {
  // Never freed: pickups destroyed during static destruction still take themselves off.
  static auto* list = new std::vector<Money*>();
  return *list;
}
}  // namespace

const std::vector<Money*>& Money::Live() { return LiveList(); }

Money::~Money() { std::erase(LiveList(), this); }  // scenes torn down without disabling

void Money::OnEnable() {
  LiveList().push_back(this);
  Signals::GameSignal::OnAllMoneyReturnToPool().AddListener(this, &Money::LevelEndMoneyReturnPool);
}

void Money::OnDisable() {
  std::erase(LiveList(), this);
  Signals::GameSignal::OnAllMoneyReturnToPool().RemoveListener(this, &Money::LevelEndMoneyReturnPool);
}

void Money::SetUp(engine::Transform* startPoint, float moneyValue) {
  // A pooled pickup may come back while its last grow or hop is still running; that hop must
  // not switch the new pickup's collider on early.
  engine::Tweens::Kill(gameObject());
  if (_collider) _collider->SetEnabled(false);
  const float income = GameManager::instance ? GameManager::instance->IncomeParameter : 1.0f;
  Amount = income * moneyValue;

  engine::Transform* t = transform();
  t->SetLocalScale(glm::vec3(0.0f));
  if (startPoint) {
    // Stand exactly on the start point, with its rotation.
    t->SetParent(startPoint);
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetLocalEulerAngles(glm::vec3(0.0f));
    t->SetParent(nullptr);
  }
  engine::Tweens::DOScale(t, glm::vec3(1.0f), 0.4f).SetEase(engine::Ease::Linear);
}

void Money::JumpToTargetPoint(glm::vec3 JumpPoint) {
  engine::Ref<engine::Collider> collider = _collider;
  engine::Tweens::DOJump(transform(), JumpPoint, 1.0f, 1, 0.5f, false).SetEase(engine::Ease::Linear).OnComplete([collider] {
    if (collider) collider->SetEnabled(true);
  });
}

void Money::Collect() {
  // A second contact in the same step must not pay twice.
  if (!gameObject()->activeInHierarchy()) return;
  if (_collider) _collider->SetEnabled(false);
  engine::Camera* cam = engine::Camera::main();
  if (cam && MoneyFlow::instance) {
    const glm::vec3 screen = cam->WorldToScreenPoint(transform()->position());
    MoneyFlow::instance->AddMoney(static_cast<int>(Amount), 1, glm::vec2(screen.x, screen.y), false);
  }
  Stellkit::ManagerPool::Pool(gameObject(), true);
}

void Money::LevelEndMoneyReturnPool() { Stellkit::ManagerPool::Pool(gameObject(), true); }

}  // namespace Project::Zarnick
