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

namespace {

bool Under(const engine::Transform* t, const engine::Transform* root) {
  for (; t; t = t->parent())
    if (t == root) return true;
  return false;
}

}  // namespace

LevelEndAnim* EndHandToStop::Hand(LevelEntity* level) {
  if (handLevel_.get() != level || !hand_) {
    handLevel_ = level;
    // The hands in the level, from the list of all hands; a level holds one. With several,
    // the first in the level's tree order is the one, as a search of the tree finds it.
    LevelEndAnim* found = nullptr;
    int count = 0;
    for (LevelEndAnim* hand : LevelEndAnim::All())
      if (hand->gameObject() && !hand->IsDestroyPending() && Under(hand->transform(), level->transform())) {
        found = hand;
        ++count;
      }
    hand_ = count > 1 ? level->GetComponentInChildren<LevelEndAnim>(true) : found;
  }
  return hand_.get();
}

}  // namespace Project::Zarnick
