#include "jackpot/Jackpot.h"

#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Jackpot)

using engine::Tweens;
using Signals::GameSignal;

void Jackpot::Awake() {
  JackpotCubes.clear();
  for (engine::Transform* child : transform()->children()) {
    if (!child->gameObject()->activeSelf()) continue;
    if (auto* cube = child->gameObject()->GetComponent<JackpotCube>()) JackpotCubes.push_back(cube);
  }
}

void Jackpot::OnEnable() {
  ShowSign(false);
  GameSignal::OnLevelLoadAndCalculateHighScore().AddListener(this, &Jackpot::OnLevelLoadAndCalculateHighScore);
  GameSignal::OnSetTriggerJackpotHandIndex().AddListener(this, &Jackpot::CalculateNewHighScore);
}

void Jackpot::OnDisable() {
  GameSignal::OnLevelLoadAndCalculateHighScore().RemoveListener(this, &Jackpot::OnLevelLoadAndCalculateHighScore);
  GameSignal::OnSetTriggerJackpotHandIndex().RemoveListener(this, &Jackpot::CalculateNewHighScore);
}

void Jackpot::ShowSign(bool show) {
  if (HighScoreSign) HighScoreSign->gameObject()->SetActive(show);
}

void Jackpot::OnLevelLoadAndCalculateHighScore() {
  if (!GameData) return;
  const int stored = GameData->jackpotStageIndex;
  if (stored == 0) {
    ShowSign(false);
    return;
  }
  currentHighScoreIndex = stored;
  if (HighScoreSign) HighScoreSign->SetScoreText(static_cast<float>(stored + 1));
  for (const auto& cube : JackpotCubes) {
    if (cube && cube->Index == currentHighScoreIndex) {
      jackpotCube = cube;
      break;
    }
  }
  // No cube of this row carries the stage (a shorter row): no place to mark, so no sign.
  if (!jackpotCube || !HighScoreSign) {
    ShowSign(false);
    return;
  }
  engine::Transform* sign = HighScoreSign->transform();
  sign->SetPosition(glm::vec3(XPos, 5.0f, jackpotCube->transform()->position().z + 1.0f));
  ShowSign(true);
  Tweens::DOLocalMoveY(sign, -0.5f, 0.1f).SetEase(engine::Ease::Linear);
}

void Jackpot::CalculateNewHighScore(engine::Transform* jackpotTargetTransform, int index) {
  if (!GameData) return;
  if (GameData->jackpotStageIndex == 0) GameData->SetJackpotStageIndex(1);
  if (currentHighScoreIndex >= index) return;  // an equal stage is no new best
  currentHighScoreIndex = index;
  GameData->SetJackpotStageIndex(index);
  OnLevelEndHighScore(jackpotTargetTransform);
}

void Jackpot::OnLevelEndHighScore(engine::Transform* pos) {
  if (!HighScoreSign || !pos) return;
  engine::Transform* sign = HighScoreSign->transform();
  const glm::vec3 p = pos->position();
  sign->SetPosition(glm::vec3(p.x, 3.5f, p.z + 1.0f));
  ShowSign(true);
  HighScoreSign->SetScoreText(static_cast<float>(currentHighScoreIndex + 1));
  Tweens::DOMoveY(sign, -0.5f, 0.25f).SetEase(engine::Ease::Linear);
}

}  // namespace Project::Zarnick
