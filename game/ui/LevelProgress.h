#pragma once
// The top bar's progress: how far the runner has come from the start of the level towards the
// first cube of the jackpot row, as a filling bar and the distance left in metres.
#include "engine/Component.h"
#include "engine/Container.h"
#include "engine/ui/Graphic.h"
#include "flow/GameManager.h"
#include "player/PlayerMovement.h"

namespace Project::Zarnick {

class LevelProgress : public engine::MonoBehaviour {
  ENGINE_COMPONENT(LevelProgress, engine::MonoBehaviour, _playerMovement, _gameManager, fill, distanceText)
  ENGINE_INJECT(_playerMovement, _gameManager)

  engine::Ref<PlayerMovement> _playerMovement;
  engine::Ref<GameManager> _gameManager;
  engine::Ref<engine::Image> fill;        // a filled image, 0 at the start, 1 at the row
  engine::Ref<engine::Text> distanceText;

  void Update() override;
  // Fraction of the way from `startZ` to `goalZ` at `z`, clamped to 0..1.
  static float Fraction(float startZ, float goalZ, float z);

 private:
  const LevelEntity* level_ = nullptr;  // the level the goal was found in
  float goalZ_ = 0.0f;
  bool hasGoal_ = false;
};

}  // namespace Project::Zarnick
