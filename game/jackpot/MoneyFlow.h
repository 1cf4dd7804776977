#pragma once
// Sends money to the currency counter as a short flight of pops, each adding its share of the
// money when it arrives. The pops live on an overlay canvas, whose world space is screen pixels.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Container.h"
#include "flow/GameManager.h"
#include "ui/UIManager.h"

namespace Project::Zarnick {

class MoneyFlow : public engine::MonoBehaviour {
  ENGINE_COMPONENT(MoneyFlow, engine::MonoBehaviour, uiManager, _gameManager)
  ENGINE_INJECT(uiManager, _gameManager)

  static inline engine::Ref<MoneyFlow> instance;
  static constexpr int kMaxPops = 10;

  engine::Ref<UIManager> uiManager;     // its moneyIcon is where the pops land
  engine::Ref<GameManager> _gameManager;

  void Awake() override { instance = this; }

  // `currency` in up to 10 pops; `amount` is the number of pops wanted (fewer than one: nothing
  // is sent), `Pos` the start in screen pixels. Each pop pays currency / pops, rounded down.
  void AddMoney(int currency, double amount, glm::vec2 Pos, bool FloatingAnimation);
};

}  // namespace Project::Zarnick
