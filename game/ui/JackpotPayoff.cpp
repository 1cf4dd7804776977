/*
 * Runs a sweep over the live coins from the runner's stop to the end of the run. The stop signal
 * works out rowStartZ_ and sets sweeping_; Update then repeats the sweep each frame until the
 * finish signal, the next-level signal or a disable clears the flag. rowStartZ_ has a meaning only
 * while sweeping_ is set.
 */
#include "ui/JackpotPayoff.h"

#include <algorithm>
#include <limits>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/physics/Collider.h"
#include "flow/LevelEntity.h"
#include "flow/Signals.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"
#include "jackpot/Money.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(JackpotPayoff)

void JackpotPayoff::OnEnable() {
  Signals::GameSignal::OnLevelDone_AllClickAnimStop().AddListener(this, &JackpotPayoff::OnJackpotStop);
  Signals::GameSignal::StopOnFinish().AddListener(this, &JackpotPayoff::OnRunEnd);
  Signals::GameSignal::OnNextLevel().AddListener(this, &JackpotPayoff::OnRunEnd);
}

void JackpotPayoff::OnDisable() {
  Signals::GameSignal::OnLevelDone_AllClickAnimStop().RemoveListener(this, &JackpotPayoff::OnJackpotStop);
  Signals::GameSignal::StopOnFinish().RemoveListener(this, &JackpotPayoff::OnRunEnd);
  Signals::GameSignal::OnNextLevel().RemoveListener(this, &JackpotPayoff::OnRunEnd);
  // No end signal can arrive once the listeners are removed, so without this the sweep would carry
  // on after the component is enabled again.
  sweeping_ = false;
}

void JackpotPayoff::OnJackpotStop() {
  const LevelEntity* level = _gameManager ? _gameManager->cLevel.get() : nullptr;
  const Jackpot* jackpot = level ? level->GetComponentInChildren<Jackpot>(true) : nullptr;
  if (!jackpot) return;
  // The largest float stands for "no cube found"; if it is still there after the loop, the
  // jackpot's own position takes its place.
  float first = std::numeric_limits<float>::max();
  for (const auto& cube : jackpot->JackpotCubes)
    if (cube) first = std::min(first, cube->transform()->position().z);
  if (first == std::numeric_limits<float>::max()) first = jackpot->transform()->position().z;
  // With the default margin of 3, a first cube at z = 120 makes coins from z = 117 onwards count.
  rowStartZ_ = first - RowMargin;
  sweeping_ = true;
  // Coins that have already landed are collected at once instead of at the next frame's update.
  Update();
}

void JackpotPayoff::OnRunEnd() { sweeping_ = false; }

void JackpotPayoff::Update() {
  if (!sweeping_) return;
  // A coin is collectable once its hop has ended and its collider is back on. Collecting
  // takes it off the live list, so the walk is over a copy.
  scratch_.assign(Money::Live().begin(), Money::Live().end());
  for (Money* money : scratch_) {
    if (!money->_collider || !money->_collider->enabled()) continue;
    if (money->transform()->position().z < rowStartZ_) continue;
    money->Collect();
  }
}

}  // namespace Project::Zarnick
