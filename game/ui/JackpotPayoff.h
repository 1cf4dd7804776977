#pragma once
// The payoff of the jackpot row. When the runner stops at the first intact cube, the coins of
// the cubes it broke may still be hopping or lying just out of its reach; they are collected as
// soon as they land, so every coin of the row reaches the counter before the win panel shows.
// Coins left earlier on the road stay where they are: only those at the row count.
#include <vector>

#include "engine/Component.h"
#include "engine/Container.h"
#include "flow/GameManager.h"

namespace Project::Zarnick {

class Money;

class JackpotPayoff : public engine::MonoBehaviour {
  ENGINE_COMPONENT(JackpotPayoff, engine::MonoBehaviour, _gameManager, RowMargin)
  ENGINE_INJECT(_gameManager)

  engine::Ref<GameManager> _gameManager;
  float RowMargin = 3.0f;  // coins this far before the row's first cube still belong to it

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnJackpotStop();
  void OnRunEnd();
  bool sweeping() const { return sweeping_; }

 private:
  bool sweeping_ = false;
  float rowStartZ_ = 0.0f;
  std::vector<Money*> scratch_;  // kept between frames: no allocation per frame
};

}  // namespace Project::Zarnick
