#pragma once
// The marker above the best jackpot stage reached: a "BEST" label over "<stage x factor> M".
#include "engine/Component.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

class HighScoreSign : public engine::MonoBehaviour {
  ENGINE_COMPONENT(HighScoreSign, engine::MonoBehaviour, ScoreText, BestText, MultiplayValue)

  engine::Ref<engine::Text> ScoreText;
  engine::Ref<engine::Text> BestText;  // optional: says what the number marks
  float MultiplayValue = 1.0f;  // stage number -> score shown

  static constexpr const char* kBestLabel = "BEST";

  void SetScoreText(float score);
};

}  // namespace Project::Zarnick
