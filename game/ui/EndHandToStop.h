#pragma once
// Brings the level's end hand to the cube where the run stopped, beside the road, so that the
// end view shows the hand, its slap and its hearts next to the runner wherever the row ended.
#include "engine/Component.h"
#include "engine/Container.h"
#include "engine/Transform.h"
#include "flow/GameManager.h"

namespace Project::Zarnick {

class LevelEndAnim;

class EndHandToStop : public engine::MonoBehaviour {
  ENGINE_COMPONENT(EndHandToStop, engine::MonoBehaviour, _gameManager, HandX, HandAhead)
  ENGINE_INJECT(_gameManager)

  engine::Ref<GameManager> _gameManager;
  float HandX = -3.0f;     // world x: on the left curb
  float HandAhead = -0.8f;  // along the road from the stopping cube: just before it, beside the runner

  void OnEnable() override;
  void OnDisable() override;
  void OnStop(engine::Transform* cube, int index);

 private:
  // The level's end hand, found once per level (a search of the whole level per stop is not).
  LevelEndAnim* Hand(LevelEntity* level);
  engine::Ref<LevelEntity> handLevel_;
  engine::Ref<LevelEndAnim> hand_;
};

}  // namespace Project::Zarnick
