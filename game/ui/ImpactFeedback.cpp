/*
 * Two signals and a per-frame poll of the level's targets all end in Kick. Kick starts the camera
 * shake and sets flashColor_ and flashLeft_, which Update then fades out on the flash image. The
 * poll works on lists built when the loaded level changes, so a target added to the level later is
 * not watched.
 */
#include "ui/ImpactFeedback.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/camera/CameraRig.h"
#include "flow/LevelEntity.h"
#include "flow/Signals.h"
#include "jackpot/JackpotCube.h"
#include "targets/HexagonObstacle.h"
#include "ui/GameSounds.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ImpactFeedback)

void ImpactFeedback::OnEnable() {
  Signals::GameSignal::OnPlayerBounceBack().AddListener(this, &ImpactFeedback::OnRunnerHit);
  Signals::GameSignal::OnLevelDone_AllClickAnimStop().AddListener(this, &ImpactFeedback::OnJackpotStop);
}

void ImpactFeedback::OnDisable() {
  Signals::GameSignal::OnPlayerBounceBack().RemoveListener(this, &ImpactFeedback::OnRunnerHit);
  Signals::GameSignal::OnLevelDone_AllClickAnimStop().RemoveListener(this, &ImpactFeedback::OnJackpotStop);
}

void ImpactFeedback::Kick(float amplitude, float seconds, engine::Color color) {
  if (engine::CameraBrain* brain = engine::CameraBrain::Active()) brain->Shake(amplitude, seconds);
  // A new flash replaces the running one only if its alpha is at least what is left of that one;
  // the shake is requested either way. With the default values, a burst (0.22) coming 0.05 s after
  // a hit (0.35) meets 0.35 * 0.2 / 0.25 = 0.28 and is dropped, while at 0.1 s only 0.21 is left
  // and the burst takes over.
  if (color.a >= flashColor_.a * (FlashTime > 0 ? flashLeft_ / FlashTime : 0.0f)) {
    flashColor_ = color;
    flashLeft_ = FlashTime;
  }
}

void ImpactFeedback::OnRunnerHit() {
  Kick(HitShake, HitShakeTime, HitFlash);
  Signals::HapticSignals::OnHardHaptic().Raise();  // every bounce is felt
}

void ImpactFeedback::OnJackpotStop() {
  Kick(StopShake, StopShakeTime, BurstFlash);
  Signals::HapticSignals::OnHardHaptic().Raise();
}

void ImpactFeedback::OnBurst() {
  ++burstsSeen_;
  Kick(BurstShake, BurstShakeTime, BurstFlash);
  Signals::HapticSignals::OnMediumHaptic().Raise();
  if (GameSounds* sounds = GameSounds::Instance.get()) sounds->Play(GameSound::Burst);
}

void ImpactFeedback::WatchLevel(const LevelEntity* level) {
  // Kept only to notice a change of level; it is compared, never dereferenced.
  level_ = level;
  drums_.clear();
  cubes_.clear();
  if (!level) return;
  // Targets that have already burst are left out, or the erase in Update would report them as new
  // bursts.
  for (HexagonObstacle* d : level->GetComponentsInChildren<HexagonObstacle>(true))
    if (!d->explosion) drums_.emplace_back(d);
  for (JackpotCube* c : level->GetComponentsInChildren<JackpotCube>(true))
    if (c->Health > 0) cubes_.emplace_back(c);
}

void ImpactFeedback::Update() {
  const LevelEntity* level = _gameManager ? _gameManager->cLevel.get() : nullptr;
  // The lists are rebuilt before the count is taken, so the targets of a level that has gone do
  // not register as bursts.
  if (level != level_) WatchLevel(level);
  // A watched target leaves the list when it bursts, so each burst is felt once.
  const auto before = drums_.size() + cubes_.size();
  std::erase_if(drums_, [](const engine::Ref<HexagonObstacle>& d) { return !d || d->explosion; });
  std::erase_if(cubes_, [](const engine::Ref<JackpotCube>& c) { return !c || c->Health <= 0; });
  // Several targets bursting in the same frame give one OnBurst, and burstsSeen_ rises by one.
  if (drums_.size() + cubes_.size() < before) OnBurst();

  if (!flash) return;
  // Unscaled time lets the flash fade out even while the time scale is lowered or zero.
  if (flashLeft_ > 0.0f) flashLeft_ = std::max(0.0f, flashLeft_ - engine::Time::unscaledDeltaTime);
  engine::Color c = flashColor_;
  c.a = FlashTime > 0.0f ? flashColor_.a * flashLeft_ / FlashTime : 0.0f;
  flash->color = c;
  if (flash->gameObject()->activeSelf() != (c.a > 0.0f)) flash->gameObject()->SetActive(c.a > 0.0f);
}

}  // namespace Project::Zarnick
