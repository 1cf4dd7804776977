#pragma once
// The game's sounds beyond the four shooting blips: coins, bursts, obstacle hits, gates, taps
// on the interface, the level's end, and a music loop. Effects take turns over a few voices so
// that a coin does not cut off a burst; the music has its own looping voice. Everything obeys
// the sound switch at the moment of each request, and the music stops and starts with it.
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "flow/GameData.h"
#include "ui/SettingController.h"

namespace Project::Zarnick {

enum class GameSound : int { Coin = 0, Burst = 1, Hit = 2, Gate = 3, Tap = 4, LevelEnd = 5 };

class GameSounds : public engine::MonoBehaviour {
  ENGINE_COMPONENT(GameSounds, engine::MonoBehaviour, SettingController, gameData, CoinClip, BurstClip, HitClip, GateClip,
                   TapClip, LevelEndClip, MusicClip, Voices, MusicSource, EffectVolume, MusicVolume)

  static inline engine::Ref<GameSounds> Instance;

  engine::Ref<Project::Zarnick::SettingController> SettingController;
  engine::Ref<GameData> gameData;  // coins are heard when the saved currency grows
  engine::Ref<engine::AudioClip> CoinClip, BurstClip, HitClip, GateClip, TapClip, LevelEndClip, MusicClip;
  std::vector<engine::Ref<engine::AudioSource>> Voices;
  engine::Ref<engine::AudioSource> MusicSource;
  float EffectVolume = 0.7f;
  float MusicVolume = 0.35f;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

  void Play(GameSound sound);
  bool SoundOn() const { return SettingController && SettingController->isSoundEnable; }

  // Channel handlers.
  void OnCurrencyShown();
  void OnLevelEnd();
  void OnHit();
  void OnTap();

 private:
  engine::AudioClip* ClipFor(GameSound sound) const;
  std::vector<engine::Ref<engine::Button>> hooked_;
  size_t nextVoice_ = 0;
  long long lastCurrency_ = -1;
};

}  // namespace Project::Zarnick
