/*
 * Looks up the goal when the loaded level changes, then turns the runner's z into a bar fill and a
 * distance text each frame. Without a goal or a runner, both widgets keep their last state. The
 * start of the road is taken as z = 0.
 */
#include "ui/LevelProgress.h"

#include <algorithm>
#include <cmath>

#include "engine/Format.h"
#include "engine/GameObject.h"
#include "flow/LevelEntity.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(LevelProgress)

float LevelProgress::Fraction(float startZ, float goalZ, float z) {
  // A goal at or before the start leaves no distance to divide by, so the answer is only reached
  // or not reached.
  if (goalZ <= startZ) return z >= goalZ ? 1.0f : 0.0f;
  return std::clamp((z - startZ) / (goalZ - startZ), 0.0f, 1.0f);
}

void LevelProgress::Update() {
  const LevelEntity* level = _gameManager ? _gameManager->cLevel.get() : nullptr;
  if (level != level_) {
    // A new level: its goal is the nearest cube of its jackpot row.
    level_ = level;
    hasGoal_ = false;
    if (level)
      if (auto* jackpot = level->GetComponentInChildren<Jackpot>(true)) {
        for (const auto& cube : jackpot->JackpotCubes)
          if (cube) {
            const float z = cube->transform()->position().z;
            // The first cube sets the goal and later ones can only lower it: cubes at 130, 120 and
            // 140 give 120.
            goalZ_ = hasGoal_ ? std::min(goalZ_, z) : z;
            hasGoal_ = true;
          }
        if (!hasGoal_) {
          goalZ_ = jackpot->transform()->position().z;
          hasGoal_ = true;
        }
      }
  }
  if (!hasGoal_ || !_playerMovement) return;
  const float z = _playerMovement->transform()->position().z;
  const float f = Fraction(0.0f, goalZ_, z);
  if (fill) fill->fillAmount = f;
  if (distanceText) {
    // Rounding up keeps the count at 1 until the goal is really reached: 0.2 left still shows 1,
    // and only 0 switches the text.
    const long long left = static_cast<long long>(std::ceil(std::max(0.0f, goalZ_ - z)));
    distanceText->text = left > 0 ? engine::FormatInt(left) + " m TO JACKPOT" : "JACKPOT!";
  }
}

}  // namespace Project::Zarnick
