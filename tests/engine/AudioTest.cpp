// Audio: one source restarts its clip on every Play, volumes reach the backend (with the
// master volume applied), disabled sources stay silent, and clip files are checked.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "TestScene.h"
#include "engine/AudioListener.h"
#include "engine/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace {

using engine::AudioSource;
using Kind = engine::HeadlessAudioBackend::Event::Kind;

class AudioFixture : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Audio::SetBackend(nullptr);
    engine::AudioListener::volume = 1;
    rec = engine::Audio::headless();
    press = engine::Assets::Create<engine::AudioClip>("press");
    press->length = 0.5f;
    pop = engine::Assets::Create<engine::AudioClip>("pop");
    pop->length = 0.25f;
    source = engine::GameObject::Create("audio")->AddComponent<AudioSource>();
  }
  void TearDown() override {
    engine::AudioListener::volume = 1;
    SceneTest::TearDown();
  }
  engine::HeadlessAudioBackend* rec = nullptr;
  engine::AudioClip* press = nullptr;
  engine::AudioClip* pop = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioFixture, EveryPlayRestartsTheOneVoiceAndCutsTheClipBefore) {
  source->clip = press;
  source->volume = 0.5f;
  source->Play();
  host.RunFrames(6);  // 0.1 s into the clip
  EXPECT_TRUE(source->isPlaying());
  source->clip = pop;
  source->Play();
  source->Play();
  ASSERT_EQ(rec->events().size(), 3u);
  for (const auto& e : rec->events()) {
    EXPECT_EQ(e.kind, Kind::Play);
    EXPECT_EQ(e.voice, source->voice()) << "one voice: each play replaces the last";
  }
  EXPECT_EQ(rec->events()[1].clip, "pop");
  EXPECT_EQ(rec->PlayCount("pop"), 2);
  // The restarted clip runs its own full length from the last Play.
  host.RunFrames(14);
  EXPECT_TRUE(source->isPlaying());
  host.RunFrames(2);
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(rec->events().back().kind, Kind::Stop);

  // A long bot run: the record stays bounded, the counts stay exact.
  for (int i = 0; i < 20000; ++i) source->Play();
  EXPECT_EQ(rec->PlayCount("pop"), 20003);
  EXPECT_LE(rec->events().size(), 8192u);
  EXPECT_EQ(rec->events().back().kind, Kind::Play);
}

TEST_F(AudioFixture, MasterVolumeScalesWhatIsHeardAndVolumeChangesReachThePlayingVoice) {
  source->clip = press;
  source->volume = 0.8f;
  engine::AudioListener::volume = 0.5f;
  source->Play();
  EXPECT_FLOAT_EQ(rec->events().back().volume, 0.8f);
  EXPECT_FLOAT_EQ(rec->events().back().effectiveVolume, 0.4f);
  engine::AudioListener::volume = 0;
  source->Play();
  EXPECT_FLOAT_EQ(rec->events().back().effectiveVolume, 0.0f);

  source->volume = 0.25f;
  host.Step();
  EXPECT_FLOAT_EQ(rec->VoiceVolume(source->voice()), 0.25f);
  source->mute = true;
  host.Step();
  EXPECT_FLOAT_EQ(rec->VoiceVolume(source->voice()), 0.0f);
  EXPECT_FLOAT_EQ(engine::AudioBackend::EffectiveVolume(3.0f), 0.0f) << "master volume 0 silences everything";
  engine::AudioListener::volume = 2;
  EXPECT_FLOAT_EQ(engine::AudioBackend::EffectiveVolume(3.0f), 1.0f) << "both clamped to 0..1";
}

TEST_F(AudioFixture, DisabledSourceStopsAndDoesNotPlay) {
  source->clip = press;
  source->loop = true;
  source->Play();
  host.RunFrames(120);
  EXPECT_TRUE(source->isPlaying()) << "a looping clip plays on";
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(rec->events().back().kind, Kind::Stop);
  engine::LogCapture log;
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(log.Contains("cannot play a disabled audio source"));
  source->clip = nullptr;
  source->SetEnabled(true);
  source->Play();  // no clip: nothing to play
  EXPECT_FALSE(source->isPlaying());

  // A copy of the source gets a voice of its own.
  source->clip = press;
  auto* copy = engine::Instantiate(source);
  EXPECT_NE(copy->voice(), source->voice());
  EXPECT_EQ(copy->clip.get(), press);
  copy->Play();
  source->Play();
  EXPECT_TRUE(copy->isPlaying());
}

// Writes a RIFF/WAVE file by hand, little-endian, chunk by chunk.
struct WavWriter {
  std::ofstream out;
  explicit WavWriter(const std::filesystem::path& file) : out(file, std::ios::binary) {}
  void Tag(const char* fourcc) { out.write(fourcc, 4); }
  void U32(uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
  void U16(uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }
  // A "fmt " chunk: PCM, mono, 8 kHz, 16-bit (16,000 bytes a second).
  void Format() {
    Tag("fmt ");
    U32(16);
    U16(1);
    U16(1);
    U32(8000);
    U32(16000);
    U16(2);
    U16(16);
  }
};

TEST_F(AudioFixture, ClipFilesLengthsAndBadPaths) {
  auto dir = std::filesystem::temp_directory_path() / "zarnick-audio-test";
  std::filesystem::create_directories(dir / "data");
  {
    // 0.25 s of 8 kHz mono 16-bit silence, with an extra chunk before the data.
    WavWriter wav(dir / "beep.wav");
    const uint32_t samples = 2000;
    wav.Tag("RIFF");
    wav.U32(4 + 8 + 16 + 8 + 3 + 1 + 8 + samples * 2);
    wav.Tag("WAVE");
    wav.Format();
    wav.Tag("LIST");
    wav.U32(3);
    wav.Tag("abc\0");  // odd size, padded
    wav.Tag("data");
    wav.U32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) wav.U16(0);
  }
  std::ofstream(dir / "data" / "Beep.json") << R"({"type": "AudioClip", "fields": {"file": "beep.wav"}})";
  std::ofstream(dir / "data" / "Missing.json") << R"({"type": "AudioClip", "fields": {"file": "nope.wav"}})";
  std::ofstream(dir / "data" / "Outside.json") << R"({"type": "AudioClip", "fields": {"file": "/etc/passwd"}})";
  engine::Assets::SetRoot(dir);
  engine::LogCapture log;
  auto* beep = engine::Assets::Get<engine::AudioClip>("Beep");
  ASSERT_NE(beep, nullptr);
  EXPECT_FLOAT_EQ(beep->length, 0.25f);
  EXPECT_EQ(beep->resolvedPath(), dir / "beep.wav");
  ASSERT_NE(engine::Assets::Get<engine::AudioClip>("Missing"), nullptr);
  EXPECT_TRUE(log.Contains("AudioClip \"Missing\": nope.wav: file not found"));
  auto* outside = engine::Assets::Get<engine::AudioClip>("Outside");
  EXPECT_TRUE(log.Contains("AudioClip \"Outside\": /etc/passwd: the file must lie inside the asset folder"));
  EXPECT_TRUE(outside->resolvedPath().empty());
  std::filesystem::remove_all(dir);
}

TEST(WavDuration, AChunkOfTheLargestOddSizeIsSkippedWholeNotReadAsChunks) {
  // The odd size 0xFFFFFFFF pads to 2^32: what follows lies inside the chunk, so there is no
  // format or data to be found, however much it looks like them.
  const auto file = std::filesystem::temp_directory_path() / "zarnick-wav-huge-chunk.wav";
  {
    WavWriter wav(file);
    wav.Tag("RIFF");
    wav.U32(0xFFFFFFFFu);
    wav.Tag("WAVE");
    wav.Tag("JUNK");
    wav.U32(0xFFFFFFFFu);
    wav.Format();
    wav.Tag("data");
    wav.U32(4000);
  }
  EXPECT_EQ(engine::WavDuration(file), -1.0f);
  std::filesystem::remove(file);
}

}  // namespace
