#pragma once
// The marker above the best jackpot stage reached: "<stage x factor> M".
#include "engine/Component.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

class HighScoreSign : public engine::MonoBehaviour {
  ENGINE_COMPONENT(HighScoreSign, engine::MonoBehaviour, ScoreText, MultiplayValue)

  engine::Ref<engine::Text> ScoreText;
  float MultiplayValue = 1.0f;  // stage number -> score shown

  void SetScoreText(float score);
};

}  // namespace Project::Zarnick
