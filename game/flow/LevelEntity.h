#pragma once
// Root component of an instantiated level template: the money earned in this level instance.
#include "engine/Component.h"

namespace Project::Zarnick {

class LevelEntity : public engine::MonoBehaviour {
  ENGINE_COMPONENT(LevelEntity, engine::MonoBehaviour, currency)
  int currency = 0;

  // Level earnings only; the saved total goes through GameManager::AddCurrency.
  void AddCurrency(int val) { currency += val; }
};

}  // namespace Project::Zarnick
