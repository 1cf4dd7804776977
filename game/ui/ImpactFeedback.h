#pragma once
// What a hit feels like: the camera shakes, the screen flashes and the pad rumbles when the
// runner is thrown back by an obstacle, when a drum or a jackpot cube bursts, and when the
// runner stops at the jackpot row. Bursts are noticed by watching the targets of the loaded
// level (a drum's burst flag, a cube's health), so the targets need not know about feedback.
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Container.h"
#include "engine/ui/Graphic.h"
#include "flow/GameManager.h"

namespace Project::Zarnick {

class HexagonObstacle;
class JackpotCube;

class ImpactFeedback : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ImpactFeedback, engine::MonoBehaviour, _gameManager, flash, HitShake, HitShakeTime, BurstShake, BurstShakeTime,
                   StopShake, StopShakeTime, HitFlash, BurstFlash, FlashTime)
  ENGINE_INJECT(_gameManager)

  engine::Ref<GameManager> _gameManager;
  engine::Ref<engine::Image> flash;  // full-screen, normally transparent
  float HitShake = 0.22f, HitShakeTime = 0.35f;
  float BurstShake = 0.12f, BurstShakeTime = 0.25f;
  float StopShake = 0.3f, StopShakeTime = 0.45f;
  engine::Color HitFlash{1.0f, 0.25f, 0.2f, 0.35f};
  engine::Color BurstFlash{1.0f, 1.0f, 1.0f, 0.22f};
  float FlashTime = 0.25f;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnRunnerHit();
  void OnJackpotStop();
  void OnBurst();
  // Bursts seen so far in this process (for tests and the debug console).
  int burstsSeen() const { return burstsSeen_; }

 private:
  void Kick(float amplitude, float seconds, engine::Color color);
  void WatchLevel(const LevelEntity* level);
  const LevelEntity* level_ = nullptr;
  std::vector<engine::Ref<HexagonObstacle>> drums_;
  std::vector<engine::Ref<JackpotCube>> cubes_;
  engine::Color flashColor_{0, 0, 0, 0};
  float flashLeft_ = 0.0f;
  int burstsSeen_ = 0;
};

}  // namespace Project::Zarnick
