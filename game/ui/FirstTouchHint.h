#pragma once
// The "hold and drag" hint of the first levels: a hand that swings across the screen and a line
// of text, shown while the runner waits for the first touch and hidden from that touch on. It
// reads the runner's own waiting flag every frame, so it follows every way a level starts and
// resets without listening for them.
#include "engine/Component.h"
#include "engine/Container.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameData.h"
#include "player/PlayerMovement.h"

namespace Project::Zarnick {

class FirstTouchHint : public engine::MonoBehaviour {
  ENGINE_COMPONENT(FirstTouchHint, engine::MonoBehaviour, _playerMovement, gameData, hint, hand, LevelsWithHint, SwingWidth,
                   SwingTime)
  ENGINE_INJECT(_playerMovement)

  engine::Ref<PlayerMovement> _playerMovement;
  engine::Ref<GameData> gameData;
  engine::Ref<engine::GameObject> hint;   // the hand and its text
  engine::Ref<engine::RectTransform> hand;
  int LevelsWithHint = 3;     // shown on levels 0 .. LevelsWithHint - 1 (stored numbering)
  float SwingWidth = 110.0f;  // pixels either side of the centre
  float SwingTime = 1.6f;     // seconds for a swing there and back

  void Update() override;
  bool ShouldShow() const;

 private:
  float clock_ = 0.0f;  // unscaled: the hint keeps moving while the game waits
};

}  // namespace Project::Zarnick
