#include "ui/EndHandToStop.h"

#include "engine/GameObject.h"
#include "flow/LevelEntity.h"
#include "flow/Signals.h"
#include "jackpot/LevelEndAnim.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(EndHandToStop)

void EndHandToStop::OnEnable() { Signals::GameSignal::OnSetTriggerJackpotHandIndex().AddListener(this, &EndHandToStop::OnStop); }

void EndHandToStop::OnDisable() {
  Signals::GameSignal::OnSetTriggerJackpotHandIndex().RemoveListener(this, &EndHandToStop::OnStop);
}

void EndHandToStop::OnStop(engine::Transform* cube, int /*index*/) {
  LevelEntity* level = _gameManager ? _gameManager->cLevel.get() : nullptr;
  if (!cube || !level) return;
  if (LevelEndAnim* hand = Hand(level)) {
    const glm::vec3 at = cube->position();
    hand->transform()->SetPosition(glm::vec3(HandX, at.y, at.z + HandAhead));
  }
}

LevelEndAnim* EndHandToStop::Hand(LevelEntity* level) {
  if (handLevel_.get() != level || !hand_) {
    handLevel_ = level;
    hand_ = level->GetComponentInChildren<LevelEndAnim>(true);
  }
  return hand_.get();
}

}  // namespace Project::Zarnick
