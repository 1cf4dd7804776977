#pragma once
// A money pickup dropped on the road. It grows in, hops beside its drop point and only then
// becomes collectable; the runner's touch turns its worth into pops flying to the currency
// counter. Pickups left on the road go back to the pool when the next level starts.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"

namespace Project::Zarnick {

class Money : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Money, engine::MonoBehaviour, _collider, Amount)

  ~Money() override;

  engine::Ref<engine::Collider> _collider;  // off while it grows and hops
  float Amount = 0.0f;                      // income factor x base value

  // The pickups on active objects, in enabling order. The jackpot's payoff looks for landed
  // coins every frame; a scene-wide search for them cost a fifth of a level's frame time.
  static const std::vector<Money*>& Live();

  void OnEnable() override;
  void OnDisable() override;

  void SetUp(engine::Transform* startPoint, float moneyValue);
  void JumpToTargetPoint(glm::vec3 JumpPoint);
  void Collect();
  void LevelEndMoneyReturnPool();
};

}  // namespace Project::Zarnick
