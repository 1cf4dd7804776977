#include "jackpot/Jackpot.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/tween/Tweens.h"
#include "flow/ContentValidator.h"
#include "flow/Signals.h"
#include "player/PlayerTrigger.h"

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
  Signals::InputSignals::OnUpdate().AddListener(this, &Jackpot::WatchRowEnd);
}

void Jackpot::OnDisable() {
  GameSignal::OnLevelLoadAndCalculateHighScore().RemoveListener(this, &Jackpot::OnLevelLoadAndCalculateHighScore);
  GameSignal::OnSetTriggerJackpotHandIndex().RemoveListener(this, &Jackpot::CalculateNewHighScore);
  Signals::InputSignals::OnUpdate().RemoveListener(this, &Jackpot::WatchRowEnd);
}

void Jackpot::WatchRowEnd() {
  if (rowEndReached || JackpotCubes.empty()) return;
  JackpotCube* last = nullptr;
  for (const auto& cube : JackpotCubes) {
    if (!cube) continue;
    if (!cube->IsBurst()) return;  // an intact cube is still there to end the run
    if (!last || cube->transform()->position().z > last->transform()->position().z) last = cube;
  }
  if (!last) return;
  if (!runner) runner = engine::FindObjectOfType<PlayerTrigger>();
  if (!runner || runner->transform()->position().z < ColliderExtentOf(last->gameObject()).zMax) return;
  rowEndReached = true;
  runner->EndRun(last);
}

void Jackpot::ShowSign(bool show) {
  if (HighScoreSign) HighScoreSign->gameObject()->SetActive(show);
}

void Jackpot::OnLevelLoadAndCalculateHighScore() {
  if (RowCaption) RowCaption->text = kRowCaption;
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
  // The stage stored is the one reached. 0 keeps meaning "no best yet" (older saves read the
  // same way), so reaching the first cube stores nothing and marks no cube the player has not
  // seen; the best known to this row is the stored one too, so an equal or lower stage on a
  // fresh row is no new best either.
  currentHighScoreIndex = std::max(currentHighScoreIndex, GameData->jackpotStageIndex);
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
