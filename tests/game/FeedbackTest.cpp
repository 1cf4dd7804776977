// Settings switches, haptics, sounds and analytics: each gated by the saved switches, read at
// the moment of each request.
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameTestScene.h"
#include "engine/analytics/Analytics.h"
#include "engine/audio/AudioBackend.h"
#include "engine/haptics/Haptics.h"
#include "flow/Signals.h"
#include "ui/AudioManager.h"
#include "ui/GameAnalytics.h"
#include "ui/HapticManager.h"
#include "ui/SettingController.h"

namespace {

using namespace Project::Zarnick;

// Fixture that wires a settings controller, its four switch buttons and a haptic manager onto one
// inactive object. Nothing there runs until Start(), so a test can first change the game data and
// then see how the components pick it up.
class Feedback : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The tests compare recorded plays with exact counts, so both backends are reset before each
    // test and again in TearDown.
    engine::Haptics::SetBackend(nullptr);
    engine::Audio::SetBackend(nullptr);
    data = engine::Assets::Get<GameData>("GameData");
    auto* go = engine::GameObject::Create("Settings");
    // Kept inactive while the references below are filled in, so the components do not wake with
    // them unset.
    go->SetActive(false);
    settings = go->AddComponent<SettingController>();
    settings->_gameData = data;
    auto button = [&](const char* name) {
      return engine::GameObject::Create(name, go->transform())->AddComponent<engine::Button>();
    };
    settings->openVibrationButton = button("VibrationOn");
    settings->closeVibrationButton = button("VibrationOff");
    settings->openSoundButton = button("SoundOn");
    settings->closeSoundButton = button("SoundOff");
    haptics = go->AddComponent<HapticManager>();
    haptics->SettingController = settings;
  }
  void TearDown() override {
    engine::Haptics::SetBackend(nullptr);
    engine::Audio::SetBackend(nullptr);
    GameTest::TearDown();
  }
  // Call this after any change to the starting data. The haptic manager sits on the same object,
  // so this wakes it too.
  void Start() {
    settings->gameObject()->SetActive(true);
    host.RunFrames(2);  // start step, then the delayed load
  }
  bool Shown(engine::Button* b) const { return b->gameObject()->activeSelf(); }
  // Reads the file from disk again on each call, so a check on it proves that a click was written
  // and not just changed in memory.
  nlohmann::json Saved() { return nlohmann::json::parse(ReadFile(SaveFile("GameSave"))); }

  GameData* data = nullptr;
  SettingController* settings = nullptr;
  HapticManager* haptics = nullptr;
};

// Each switch is a pair of buttons of which one shows: the "open" button while the setting is on,
// the "close" button while it is off. Clicking the visible one flips the setting, so with
// UseVibrate false the close button shows and its click turns vibration on.
TEST_F(Feedback, SwitchesShowTheSavedStateAndSaveEveryClick) {
  data->UseVibrate = false;
  Start();
  EXPECT_FALSE(settings->GetIsVibrationEnable());
  EXPECT_TRUE(settings->GetIsSoundEnable());
  EXPECT_TRUE(Shown(settings->closeVibrationButton));
  EXPECT_FALSE(Shown(settings->openVibrationButton));
  EXPECT_TRUE(Shown(settings->openSoundButton));
  EXPECT_FALSE(Shown(settings->closeSoundButton));

  settings->closeVibrationButton->onClick.Invoke();
  EXPECT_TRUE(settings->GetIsVibrationEnable());
  EXPECT_TRUE(Shown(settings->openVibrationButton));
  EXPECT_EQ(Saved()["UseVibrate"], true);
  settings->openVibrationButton->onClick.Invoke();
  EXPECT_FALSE(settings->GetIsVibrationEnable());
  EXPECT_TRUE(Shown(settings->closeVibrationButton));
  EXPECT_EQ(Saved()["UseVibrate"], false);

  settings->openSoundButton->onClick.Invoke();
  EXPECT_FALSE(data->UseSound);
  EXPECT_EQ(Saved()["UseSound"], false);
  EXPECT_TRUE(Shown(settings->closeSoundButton));

  // Disabled: the buttons no longer reach it.
  settings->SetEnabled(false);
  // Sound is off at this point, so a click that still got through would turn it on and fail the
  // next check.
  settings->closeSoundButton->onClick.Invoke();
  EXPECT_FALSE(settings->GetIsSoundEnable());
}

TEST_F(Feedback, HapticsFollowTheVibrationSwitchAtEachRequest) {
  Start();
  auto* rec = engine::Haptics::headless();
  ASSERT_NE(rec, nullptr);
  Signals::HapticSignals::OnSoftHaptic().Raise();
  Signals::HapticSignals::OnMediumHaptic().Raise();
  Signals::HapticSignals::OnHardHaptic().Raise();
  EXPECT_EQ(rec->Count(engine::HapticPreset::Soft), 1);
  EXPECT_EQ(rec->Count(engine::HapticPreset::Medium), 1);
  EXPECT_EQ(rec->Count(engine::HapticPreset::Heavy), 1);

  settings->ClickVibrationButton();  // off
  Signals::HapticSignals::OnMediumHaptic().Raise();
  Signals::HapticSignals::OnHardHaptic().Raise();
  // Still the three impacts from before the switch went off; the two requests since then added
  // nothing.
  EXPECT_EQ(rec->impacts().size(), 3u);
  settings->ClickVibrationButton();  // on again: the next request plays
  Signals::HapticSignals::OnMediumHaptic().Raise();
  // One from the first round plus this one. The medium request raised while vibration was off is
  // dropped, not queued, or the count would be 3.
  EXPECT_EQ(rec->Count(engine::HapticPreset::Medium), 2);
}

TEST_F(Feedback, OneAudioManagerPlaysThroughOneSourceWhileSoundIsOn) {
  Start();
  auto* go = engine::GameObject::Create("Audio");
  go->SetActive(false);
  auto* audio = go->AddComponent<AudioManager>();
  audio->SettingController = settings;
  audio->AudioSource = go->AddComponent<engine::AudioSource>();
  audio->PlayerPressButtonAudioClip = engine::Assets::Get<engine::AudioClip>("PressClip");
  audio->ButtonMoveStartAudioClip = engine::Assets::Get<engine::AudioClip>("MoveClip");
  audio->ButtonJumpCollectableSocketAudioClip = engine::Assets::Get<engine::AudioClip>("JumpClip");
  audio->ButtonBulletToPoolAudioClip = engine::Assets::Get<engine::AudioClip>("PoolClip");
  audio->numberBulletSpawnVolume = 0.4f;
  go->SetActive(true);
  EXPECT_EQ(AudioManager::Instance.get(), audio);

  // A second manager does not replace the first.
  engine::Ref<AudioManager> second = engine::GameObject::Create("Audio2")->AddComponent<AudioManager>();
  // The duplicate component is gone once this frame has run, and the Ref to it then tests false.
  host.Step();
  EXPECT_EQ(AudioManager::Instance.get(), audio);
  EXPECT_FALSE(second);
  EXPECT_NE(engine::GameObject::Find("Audio2"), nullptr);  // only the component went

  auto* rec = engine::Audio::headless();
  AudioManager::Instance->OnPlayAudioClip(SoundType::PlayerPressButton);
  AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonBulletToPool);  // cuts the first
  AudioManager::Instance->OnPlayAudioClip(static_cast<SoundType>(7));     // no such clip
  host.Step();
  // The request with value 7 came last, yet the source still holds the pool clip and its volume,
  // so an unknown type leaves the source as it was.
  EXPECT_EQ(audio->AudioSource->clip.get(), audio->ButtonBulletToPoolAudioClip.get());
  EXPECT_EQ(audio->AudioSource->volume, 0.4f);
  EXPECT_TRUE(audio->AudioSource->isPlaying());
  // Whether the cut-off press clip reached the backend is left open, so the total so far is kept
  // as the baseline for the check with sound off.
  const int plays = rec->PlayCount("PressClip") + rec->PlayCount("PoolClip");
  EXPECT_GE(rec->PlayCount("PoolClip"), 1);

  settings->ClickSoundButton();  // off
  AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonJumpCollectableSocket);
  host.Step();
  EXPECT_EQ(rec->PlayCount("JumpClip"), 0);
  EXPECT_EQ(rec->PlayCount("PressClip") + rec->PlayCount("PoolClip"), plays);
}

TEST_F(Feedback, AnalyticsNumbersLevelsFromOne) {
  auto* go = engine::GameObject::Create("Analytics");
  go->SetActive(false);
  go->AddComponent<GameAnalytics>()->gameData = data;
  go->SetActive(true);
  // The stored level counts from zero and is read when the signal is raised: 0 is reported as 1
  // here, and 4 as 5 below.
  Signals::GameAnalyticsSignals::OnRunnerLevelStartAnalytic().Raise();
  data->playerLevel = 4;
  Signals::GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().Raise();

  std::ifstream in(engine::Analytics::FilePath());
  std::vector<nlohmann::json> lines;
  // The log holds one JSON object per line, and parse throws on a malformed one.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // Asserted because the checks below index both entries.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "level_start");
  EXPECT_EQ(lines[0]["level"], 1);
  EXPECT_EQ(lines[1]["level"], 5);
  go->SetActive(false);  // unsubscribed
  Signals::GameAnalyticsSignals::OnRunnerLevelStartAnalytic().Raise();
  std::ifstream again(engine::Analytics::FilePath());
  // Each event ends with a newline, so a third one logged after deactivation would make this 3.
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(again), {}, '\n'), 2);
}

}  // namespace
