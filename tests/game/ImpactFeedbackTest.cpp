// What a hit feels and sounds like: shake, flash and a rumble on every bounce and burst, the
// new sounds and the music, all behind the sound switch.
#include "GameTestScene.h"
#include "engine/audio/AudioBackend.h"
#include "engine/camera/CameraRig.h"
#include "engine/haptics/Haptics.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/LevelEntity.h"
#include "flow/Signals.h"
#include "jackpot/JackpotCube.h"
#include "ui/GameSounds.h"
#include "ui/ImpactFeedback.h"
#include "ui/SettingController.h"

namespace {

using namespace Project::Zarnick;

// Checks the feedback to hits by raising game signals or changing game data, running a frame and
// reading what the headless audio and haptics backends recorded. Load has to come first, since it
// finds the ImpactFeedback and GameSounds objects on which the tests rely. Play counts add up over
// a test, so the checks compare against a running total or a mark taken earlier.
class ImpactAndSound : public gametest::RealAssetsTest {
 protected:
  void SetUp() override {
    RealAssetsTest::SetUp();
    // The rumble test reads its counts from headless(), which has to be available after this call.
    // TearDown repeats it so that no backend is carried over to the next test.
    engine::Haptics::SetBackend(nullptr);
  }
  void TearDown() override {
    engine::Haptics::SetBackend(nullptr);
    RealAssetsTest::TearDown();
  }
  void Load() {
    ASSERT_TRUE(engine::Assets::LoadScene("Main"));
    host.RunFrames(3);
    impact = engine::FindObjectOfType<ImpactFeedback>();
    sounds = GameSounds::Instance.get();
    ASSERT_NE(impact, nullptr);
    ASSERT_NE(sounds, nullptr);
  }
  // Counts by clip name, so two clips with the same name would share one total.
  int Plays(const engine::Ref<engine::AudioClip>& clip) { return engine::Audio::headless()->PlayCount(clip->name); }
  ImpactFeedback* impact = nullptr;
  GameSounds* sounds = nullptr;
};

TEST_F(ImpactAndSound, EveryBounceShakesFlashesRumblesAndSounds) {
  Load();
  auto* haptics = engine::Haptics::headless();
  ASSERT_NE(haptics, nullptr);
  // Rumbles are counted from here, so any that came while the scene was loading do not matter.
  const int heavy = haptics->Count(engine::HapticPreset::Heavy);
  // The second bounce comes one frame after the first, while that flash is still fading, and has
  // to set off the full feedback again.
  for (int bounce = 1; bounce <= 2; ++bounce) {
    Signals::GameSignal::OnPlayerBounceBack().Raise();
    host.Step();
    EXPECT_EQ(haptics->Count(engine::HapticPreset::Heavy), heavy + bounce);
    EXPECT_EQ(Plays(sounds->HitClip), bounce);
    EXPECT_NE(engine::CameraBrain::Active()->ShakeOffset(), glm::vec3(0.0f));
    ASSERT_TRUE(impact->flash);
    EXPECT_TRUE(impact->flash->gameObject()->activeSelf());
    EXPECT_GT(impact->flash->color.a, 0.0f);
  }
  // Long enough for both the flash and the shake of the last bounce to run out.
  host.RunSeconds(1.0f);
  EXPECT_FALSE(impact->flash->gameObject()->activeSelf()) << "the flash fades out";
  EXPECT_EQ(engine::CameraBrain::Active()->ShakeOffset(), glm::vec3(0.0f));
}

TEST_F(ImpactAndSound, ABurstIsFeltOnceWhateverItsHealthDoesAfterwards) {
  Load();
  auto cubes = GameManager::instance->cLevel->GetComponentsInChildren<JackpotCube>(true);
  ASSERT_FALSE(cubes.empty());
  const int before = impact->burstsSeen();
  // Health is written directly, without Damage, so the burst has to be noticed from the value
  // itself within one frame.
  cubes.front()->Health = 0;
  host.Step();
  EXPECT_EQ(impact->burstsSeen(), before + 1);
  EXPECT_EQ(Plays(sounds->BurstClip), 1);
  cubes.front()->Health = -5;  // presses still in flight
  host.RunFrames(3);
  EXPECT_EQ(impact->burstsSeen(), before + 1);
}

TEST_F(ImpactAndSound, SoundsAndMusicObeyTheSwitch) {
  Load();
  auto* rec = engine::Audio::headless();
  ASSERT_NE(rec, nullptr);
  for (const auto* clip : {&sounds->CoinClip, &sounds->BurstClip, &sounds->HitClip, &sounds->GateClip, &sounds->TapClip,
                           &sounds->LevelEndClip, &sounds->MusicClip}) {
    ASSERT_TRUE(*clip);
    // A measurable length shows that the clip's path leads to a readable sound file, not just that
    // the reference is set.
    EXPECT_GT(engine::WavDuration((*clip)->resolvedPath()), 0.02f) << (*clip)->file;
  }
  ASSERT_TRUE(sounds->MusicSource);
  EXPECT_TRUE(sounds->MusicSource->isPlaying()) << "the music loops from the start";

  // Coins are heard when the currency grows, not when it is spent.
  auto* data = sounds->gameData.get();
  // The signal carries no amount, so the sound has to depend on the change since the last signal:
  // plus 10 plays a coin, minus 5 leaves the count at 1.
  data->currency += 10;
  Signals::DataSignal::OnShowCurrency().Raise();
  EXPECT_EQ(Plays(sounds->CoinClip), 1);
  data->currency -= 5;
  Signals::DataSignal::OnShowCurrency().Raise();
  EXPECT_EQ(Plays(sounds->CoinClip), 1);
  // Effects take turns over the voices: a coin does not cut off the burst before it.
  sounds->Play(GameSound::Burst);
  sounds->Play(GameSound::Coin);
  int playing = 0;
  for (const auto& v : sounds->Voices) playing += v->isPlaying() ? 1 : 0;
  // At least two, because the music or earlier effects are not what is measured here; one would
  // mean that the coin had replaced the burst.
  EXPECT_GE(playing, 2);

  sounds->SettingController->ClickSoundButton();  // off
  host.Step();
  EXPECT_FALSE(sounds->MusicSource->isPlaying());
  // Marks the end of the record so far. The loop below looks only at later events and accepts
  // other kinds, such as stops, but no Play.
  const size_t events = rec->events().size();
  for (GameSound s : {GameSound::Coin, GameSound::Burst, GameSound::Hit, GameSound::Gate, GameSound::Tap, GameSound::LevelEnd})
    sounds->Play(s);
  Signals::GameSignal::OnPlayerBounceBack().Raise();
  for (size_t i = events; i < rec->events().size(); ++i)
    EXPECT_NE(rec->events()[i].kind, engine::HeadlessAudioBackend::Event::Kind::Play) << rec->events()[i].clip;

  sounds->SettingController->closeSoundButton->onClick.Invoke();  // on again, by its button: a tap is heard
  host.Step();
  EXPECT_TRUE(sounds->MusicSource->isPlaying());
  // The Tap requested while the sound was off left no Play event, so this one comes from the
  // button.
  EXPECT_GE(Plays(sounds->TapClip), 1) << "a tap on an interface button clicks";
}

}  // namespace
