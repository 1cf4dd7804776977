#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/AudioListener.h"
#include "engine/audio/AudioClip.h"
#include "engine/window/ClipSynth.h"
#include "engine/window/ControllerRumble.h"
#include "engine/window/DeferredAudio.h"
#include "engine/window/MixerAudio.h"

using namespace engine::window;

namespace {

// Each sound is audible, never clips, and starts and ends at silence (no click at either end).
TEST(ClipSynth, SoundsAreShortAudibleAndFadeAtBothEnds) {
  const int rate = 44100;
  struct Case {
    SynthSound sound;
    float minSeconds, maxSeconds;
  };
  for (const Case& c : {Case{SynthSound::Click, 0.02f, 0.1f}, Case{SynthSound::Pop, 0.05f, 0.2f},
                        Case{SynthSound::Thunk, 0.08f, 0.3f}, Case{SynthSound::Whoosh, 0.15f, 0.5f}}) {
    SCOPED_TRACE(static_cast<int>(c.sound));
    auto pcm = SynthesizeSound(c.sound, rate);
    float seconds = static_cast<float>(pcm.size()) / rate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000);
    EXPECT_LE(peak, 32000);
    EXPECT_LT(std::abs(static_cast<int>(pcm.front())), 200);
    EXPECT_LT(std::abs(static_cast<int>(pcm.back())), 200);
    EXPECT_EQ(pcm, SynthesizeSound(c.sound, rate)) << "same sound every start";
  }
  EXPECT_EQ(SoundForClipName("PlayerPressButton"), SynthSound::Click);
  EXPECT_EQ(SoundForClipName("ButtonBulletToPool"), SynthSound::Pop);
  EXPECT_EQ(SoundForClipName("ButtonJumpCollectableSocket"), SynthSound::Thunk);
  EXPECT_EQ(SoundForClipName("ButtonMoveStart"), SynthSound::Whoosh);
}

// On the dummy driver (as on a machine without a sound card) the mixer still plays, so voices
// behave as they would with a device: playing, replaced, stopped.
TEST(MixerAudio, VoicesPlayStopAndReplaceOnTheSilentDriver) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto audio = MixerAudioBackend::Open(error);
  ASSERT_NE(audio, nullptr) << error;
  EXPECT_EQ(audio->driver(), "dummy");

  engine::AudioClip press, whoosh;
  press.name = "PlayerPressButton";
  whoosh.name = "ButtonMoveStart";
  whoosh.file = "sounds/no-such-file.wav";  // missing file: the built-in sound stands in
  audio->Play(1, press, 0.5f, true);
  audio->Play(2, whoosh, 1.0f, false);
  EXPECT_TRUE(audio->IsPlaying(1));
  EXPECT_TRUE(audio->IsPlaying(2));
  audio->Play(1, whoosh, 0.5f, true);  // same voice: the old clip is cut off
  EXPECT_TRUE(audio->IsPlaying(1));
  engine::AudioListener::volume = 0.2f;
  audio->Update();
  audio->SetVolume(1, 0.0f);
  audio->Stop(1);
  EXPECT_FALSE(audio->IsPlaying(1));
  EXPECT_FALSE(audio->IsPlaying(99));
  audio->Stop(99);  // unknown voices are ignored
  engine::AudioListener::volume = 1.0f;
  audio.reset();
  ::unsetenv("SDL_AUDIODRIVER");
}

// The device opens on its own thread; what the game asks meanwhile reaches it once it is
// open: the latest request per voice, with the volume set since, and nothing a Stop undid.
TEST(DeferredAudio, RequestsMadeWhileTheDeviceOpensAreHandedOver) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::AudioClip press, whoosh;
  press.name = "PlayerPressButton";
  whoosh.name = "ButtonMoveStart";
  auto device = AudioDevice::StartOpening();
  DeferredAudioBackend audio(device);
  audio.Play(1, press, 0.5f, true);
  audio.Play(1, whoosh, 0.5f, true);  // replaces the first request on the voice
  audio.SetVolume(1, 0.25f);
  audio.Play(2, press, 1.0f, true);
  audio.Stop(2);
  EXPECT_TRUE(audio.IsPlaying(1));
  EXPECT_FALSE(audio.IsPlaying(2));
  device->WaitOpened();
  audio.Update();  // the first call after the opening hands over
  ASSERT_TRUE(audio.settled());
  ASSERT_NE(audio.live(), nullptr) << device->error();
  EXPECT_TRUE(audio.live()->IsPlaying(1));
  EXPECT_FALSE(audio.live()->IsPlaying(2));
  EXPECT_TRUE(audio.IsPlaying(1));
  audio.Stop(1);
  EXPECT_FALSE(audio.live()->IsPlaying(1));
  ::unsetenv("SDL_AUDIODRIVER");
}

// No driver opens (here: a driver that does not exist): no silent device is opened in its
// place, and the game's voices still behave, looping ones playing until stopped.
TEST(DeferredAudio, WithoutADeviceTheGamePlaysOnSilently) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_EQ(MixerAudioBackend::Open(error), nullptr);
  EXPECT_NE(error.find("no sound device"), std::string::npos) << error;

  engine::AudioClip music;
  music.name = "MusicClip";
  auto device = AudioDevice::StartOpening();
  DeferredAudioBackend audio(device);
  audio.Play(7, music, 0.35f, true);  // asked before or after the opening fails: the same
  device->WaitOpened();
  audio.Update();
  EXPECT_TRUE(audio.settled());
  EXPECT_EQ(audio.live(), nullptr);
  EXPECT_TRUE(audio.IsPlaying(7));
  audio.Play(8, music, 1.0f, true);
  EXPECT_TRUE(audio.IsPlaying(8));
  audio.Stop(7);
  EXPECT_FALSE(audio.IsPlaying(7));
  ::unsetenv("SDL_AUDIODRIVER");
}

TEST(ControllerRumble, WithoutAControllerImpactsAreDroppedQuietly) {
  ControllerRumble rumble;
  EXPECT_EQ(rumble.controllerCount(), 0);
  rumble.Play(engine::HapticPreset::Heavy, engine::Haptics::Pattern(engine::HapticPreset::Heavy));
  EXPECT_EQ(rumble.impactsPlayed(), 0);
}

}  // namespace
