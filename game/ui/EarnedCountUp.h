#pragma once
// The win panel's earnings count up from zero when the panel opens, instead of appearing at
// once. It writes the same text the interface manager writes, after it in the frame, and ends
// on exactly the earned amount.
#include "engine/Component.h"
#include "engine/Container.h"
#include "engine/ui/Graphic.h"
#include "flow/GameManager.h"

namespace Project::Zarnick {

class EarnedCountUp : public engine::MonoBehaviour {
  ENGINE_COMPONENT(EarnedCountUp, engine::MonoBehaviour, _gameManager, winCurrencyText, CountTime)
  ENGINE_INJECT(_gameManager)

  engine::Ref<GameManager> _gameManager;
  engine::Ref<engine::Text> winCurrencyText;
  float CountTime = 1.0f;  // seconds, unscaled

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  void OnPanelOpen();
  bool counting() const { return counting_; }
  // The number shown after `elapsed` of `duration` while counting to `earned` (eased out).
  static long long Shown(long long earned, float elapsed, float duration);

 private:
  bool counting_ = false;
  const LevelEntity* level_ = nullptr;  // the level whose earnings are counted
  float elapsed_ = 0.0f;
};

}  // namespace Project::Zarnick
