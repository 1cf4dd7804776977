/*
 * Plays effects and music in answer to game signals, button taps and direct Play calls. Signal
 * listeners follow enable and disable, while button listeners last from Start to OnDestroy.
 * Effects rotate over the voices, and Update keeps the music in line with the sound switch.
 */
#include "ui/GameSounds.h"

#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GameSounds)

void GameSounds::Awake() {
  // A second instance removes just its own component and leaves the first one registered.
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  Instance = this;
}

void GameSounds::Start() {
  // Every button of the interface answers a tap with a click, whatever else it is wired to.
  for (engine::Button* b : engine::FindObjectsOfType<engine::Button>(true)) {
    b->onClick.AddListener(this, &GameSounds::OnTap);
    // Kept so that OnDestroy can unhook exactly the buttons hooked here. Buttons created after
    // Start are not in the list and make no click.
    hooked_.emplace_back(b);
  }
  // Takes the saved amount as the baseline, so the first display of an unchanged balance plays no
  // coin.
  if (gameData) lastCurrency_ = gameData->currency;
}

void GameSounds::OnEnable() {
  Signals::DataSignal::OnShowCurrency().AddListener(this, &GameSounds::OnCurrencyShown);
  Signals::GameSignal::StopOnFinish().AddListener(this, &GameSounds::OnLevelEnd);
  Signals::GameSignal::OnPlayerBounceBack().AddListener(this, &GameSounds::OnHit);
}

void GameSounds::OnDisable() {
  Signals::DataSignal::OnShowCurrency().RemoveListener(this, &GameSounds::OnCurrencyShown);
  Signals::GameSignal::StopOnFinish().RemoveListener(this, &GameSounds::OnLevelEnd);
  Signals::GameSignal::OnPlayerBounceBack().RemoveListener(this, &GameSounds::OnHit);
  if (MusicSource) MusicSource->Stop();
}

void GameSounds::OnDestroy() {
  for (auto& b : hooked_)
    if (b) b->onClick.RemoveListener(this, &GameSounds::OnTap);
  hooked_.clear();
  // A duplicate being destroyed must not clear the reference to the live instance.
  if (Instance.get() == this) Instance = nullptr;
}

engine::AudioClip* GameSounds::ClipFor(GameSound sound) const {
  switch (sound) {
    case GameSound::Coin: return CoinClip;
    case GameSound::Burst: return BurstClip;
    case GameSound::Hit: return HitClip;
    case GameSound::Gate: return GateClip;
    case GameSound::Tap: return TapClip;
    case GameSound::LevelEnd: return LevelEndClip;
  }
  return nullptr;
}

void GameSounds::Play(GameSound sound) {
  if (!SoundOn() || Voices.empty()) return;
  engine::AudioClip* clip = ClipFor(sound);
  if (!clip) return;
  // Tries each voice at most once, starting after the last one used, and skips missing or disabled
  // ones. With 3 voices and nextVoice_ at 4, it tries 1, 2, then 0. If none is usable the sound is
  // dropped.
  for (size_t tries = 0; tries < Voices.size(); ++tries) {
    engine::AudioSource* voice = Voices[nextVoice_++ % Voices.size()].get();
    if (!voice || !voice->enabledInLifecycle()) continue;
    voice->clip = clip;
    voice->volume = EffectVolume;
    voice->loop = false;
    voice->Play();
    return;
  }
}

void GameSounds::Update() {
  if (!MusicSource || !MusicClip || !MusicSource->enabledInLifecycle()) return;
  const bool want = SoundOn();
  // Polling each frame means a flipped switch needs no signal, and the isPlaying test keeps the
  // loop from restarting every frame.
  if (want && !MusicSource->isPlaying()) {
    MusicSource->clip = MusicClip;
    MusicSource->loop = true;
    MusicSource->volume = MusicVolume;
    MusicSource->Play();
  } else if (!want && MusicSource->isPlaying()) {
    MusicSource->Stop();
  }
}

void GameSounds::OnCurrencyShown() {
  if (!gameData) return;
  const long long now = gameData->currency;
  // Only growth is heard. Going from 50 to 60 plays a coin; spending down to 20 is silent but
  // becomes the new baseline, so 25 plays again. A negative baseline means no amount is known yet,
  // so the first one is just stored.
  if (lastCurrency_ >= 0 && now > lastCurrency_) Play(GameSound::Coin);
  lastCurrency_ = now;
}

void GameSounds::OnLevelEnd() { Play(GameSound::LevelEnd); }
void GameSounds::OnHit() { Play(GameSound::Hit); }
void GameSounds::OnTap() { Play(GameSound::Tap); }

}  // namespace Project::Zarnick
