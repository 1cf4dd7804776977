// What the mixer really sends to the device, read back from SDL's disk audio driver, which
// writes every mixed buffer to a file as a sound card would play it: a clip is heard at its
// volume, the master volume silences it, and a stopped voice leaves silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/Assets.h"
#include "engine/AudioListener.h"
#include "engine/audio/AudioClip.h"
#include "engine/window/FrameStats.h"
#include "engine/window/MixerAudio.h"

using namespace engine::window;

namespace {

class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    file = std::filesystem::temp_directory_path() / ("zarnick-disk-audio-" + std::to_string(::getpid()) + ".raw");
    std::filesystem::remove(file);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
  }
  void TearDown() override {
    audio.reset();
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    engine::AudioListener::volume = 1.0f;
    std::filesystem::remove(file);
  }
  uintmax_t Size() const {
    std::error_code ec;
    auto n = std::filesystem::file_size(file, ec);
    return ec ? 0 : n;
  }
  // Waits (on what the driver has written, not on a clock) until `bytes` more have arrived.
  uintmax_t WaitFor(uintmax_t bytes) {
    const uintmax_t target = Size() + bytes;
    for (int i = 0; i < 6000 && Size() < target; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Size();
  }
  // The loudest sample between two byte offsets of the output (16-bit samples).
  int Peak(uintmax_t from, uintmax_t to) const {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<int16_t> pcm(static_cast<size_t>((to - from) / 2));
    in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }
  std::filesystem::path file;
  std::unique_ptr<MixerAudioBackend> audio;
};

TEST_F(DiskAudio, TheMixersOutputCarriesTheClipAtItsVolumeAndFallsSilentWhenMutedOrStopped) {
  std::string error;
  audio = MixerAudioBackend::Open(error);
  ASSERT_NE(audio, nullptr) << error;
  ASSERT_EQ(audio->driver(), "disk");
  const uintmax_t second = 44100 * 2 * 2;  // the device format the backend asks for: 44.1 kHz stereo 16-bit

  engine::AudioClip music;
  music.name = "MusicClip";
  music.file = "audio/music.wav";
  ASSERT_TRUE(std::filesystem::is_regular_file(music.resolvedPath())) << music.resolvedPath();

  uintmax_t quiet = WaitFor(second / 4);
  EXPECT_LT(Peak(0, quiet), 8) << "nothing plays yet";

  audio->Play(1, music, 1.0f, true);
  uintmax_t start = Size();
  uintmax_t end = WaitFor(second);
  const int loud = Peak(start + second / 4, end);  // past what was queued before the clip
  EXPECT_GT(loud, 4000);

  audio->SetVolume(1, 0.25f);
  start = Size();
  end = WaitFor(second / 2);
  const int soft = Peak(start + second / 8, end);
  EXPECT_GT(soft, 300);
  EXPECT_LT(soft, loud * 0.45) << "a quarter of the volume is heard as such";

  engine::AudioListener::volume = 0.0f;  // the pause path mutes through the master volume
  audio->Update();
  start = Size();
  end = WaitFor(second / 2);
  EXPECT_LT(Peak(start + second / 8, end), 8);

  engine::AudioListener::volume = 1.0f;
  audio->Update();
  audio->Stop(1);
  start = Size();
  end = WaitFor(second / 2);
  EXPECT_LT(Peak(start + second / 8, end), 8) << "a stopped voice leaves silence";
}

TEST(FrameStats, MeanFpsAndSlowestFrameOverTheLastFrames) {
  FrameStats stats;
  EXPECT_EQ(stats.Fps(), 0.0f);
  stats.Add(0.0f);  // a frame with no time passed teaches nothing
  EXPECT_EQ(stats.count(), 0u);
  for (int i = 0; i < 59; ++i) stats.Add(1.0f / 60.0f);
  stats.Add(0.1f);  // one hitch
  EXPECT_NEAR(stats.WorstMs(), 100.0f, 1e-3f);
  EXPECT_NEAR(stats.MeanMs(), (59.0f * 1000.0f / 60.0f + 100.0f) / 60.0f, 1e-3f);
  for (size_t i = 0; i < FrameStats::kFrames; ++i) stats.Add(0.025f);  // the hitch has left the window
  EXPECT_NEAR(stats.Fps(), 40.0f, 1e-2f);
  EXPECT_NEAR(stats.WorstMs(), 25.0f, 1e-3f);
}

}  // namespace
