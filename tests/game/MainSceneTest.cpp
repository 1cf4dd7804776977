// The game's own content: the main scene, its level templates and data assets load without
// a single error, and a scripted run goes down the road and stays inside the lane.
#include <nlohmann/json.hpp>

#include "GameTestScene.h"
#include "QuorvaneSettings.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"
#include "player/PlayerData.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketButtonBulletValueData.h"
#include "player/UpgradesConfigData.h"
#include "ui/AudioManager.h"
#include "ui/CameraManager.h"
#include "ui/HapticManager.h"
#include "ui/SettingController.h"

namespace {

using namespace Project::Zarnick;

// Counts what touches it.
class ContactProbe : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(ContactProbe, engine::MonoBehaviour)
  int enters = 0, exits = 0;
  std::string lastTag;
  // Only the runner's own trigger counts; its shots are triggers too.
  void OnTriggerEnter(engine::Collider& other) override {
    if (other.gameObject()->CompareTag("Untagged")) return;
    ++enters;
    lastTag = other.gameObject()->tag;
  }
  // Exits go through the same filter as entries, so the two counts can be compared for one
  // contact. lastTag is not touched here: it keeps the tag of the last entry.
  void OnTriggerExit(engine::Collider& other) override {
    if (!other.gameObject()->CompareTag("Untagged")) ++exits;
  }
};
ENGINE_REGISTER_TYPE(ContactProbe)

class MainScene : public gametest::RealAssetsTest {
 protected:
  // A click at the centre of the button as it is laid out on the screen now.
  void Click(engine::Button* b) {
    // The rectangle is read at the moment of the click, so a button that has moved is still hit.
    // The tap goes by screen position and not to the button itself: a hidden button or one lying
    // under another does not pass for clicked. The frames run here let callers check the outcome
    // straight away.
    const engine::Rect r = b->GetComponent<engine::RectTransform>()->WorldRect();
    engine::InputBackend::Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, 1);
    host.RunFrames(3);
  }
  // Reads the file anew on each call, so a check sees what was really written to disk and not the
  // value held in memory. A missing or broken file makes the parse throw, which fails the test.
  nlohmann::json Saved() { return nlohmann::json::parse(ReadFile(SaveFile("GameData"))); }
};

TEST_F(MainScene, ContentLoadsWithoutErrors) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  // One step is run before the first look at the errors, so that problems which only show once the
  // scene starts are in the list too. The message with front() is evaluated only when the
  // assertion fails, so it never reads an empty list.
  host.Step();
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  auto* levels = engine::Assets::Get<LevelData>("LevelData");
  ASSERT_NE(levels, nullptr);
  ASSERT_GE(levels->levelTemplates.size(), 2u);
  for (const auto& t : levels->levelTemplates) EXPECT_TRUE(t);
  for (const char* table : {"FireRateConfigData", "RangeConfigData", "IncomeConfigData", "PowerConfigData"}) {
    auto* t = engine::Assets::Get<UpgradesConfigData>(table);
    ASSERT_NE(t, nullptr) << table;
    EXPECT_FALSE(t->UpgradeDataList.empty()) << table;
  }
  auto* player = engine::Assets::Get<PlayerData>("PlayerData");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->upgradeData.size(), 4u);
  EXPECT_EQ(engine::Assets::Get<PlayerSocketButtonBulletValueData>("PlayerSocketButtonBulletValueData")
                ->playerSocketButtonBulletValueData.size(),
            4u);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(GameManager::instance->cLevel->gameObject()->name, "Level_0(Clone)");  // first run: the tutorial
  ASSERT_NE(Quorvane::QuorvaneSettings::ins(), nullptr);  // the framework's settings, by resource path
  // Looked at a second time because the tables and settings fetched since the first check can add
  // errors of their own.
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
}

TEST_F(MainScene, ABotRunDrivesDownTheRoadInsideTheLane) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  ASSERT_NE(runner, nullptr);
  host.RunSeconds(0.5f);
  // Half a second without a finger on the screen leaves the runner exactly at the origin: time
  // alone does not start the run.
  EXPECT_EQ(runner->transform()->position(), glm::vec3(0));

  // The whole gesture is laid down before the loop steps through it. The finger starts in the
  // middle of the 540 wide screen and is dragged to both edges, so both sides of the lane are
  // tried.
  engine::InputBackend::Press(0, {270, 300});
  engine::InputBackend::MoveTo({540, 300}, 20);   // hard right
  engine::InputBackend::MoveTo({0, 300}, 60);     // hard left
  engine::InputBackend::Release(0, {0, 300}, 90);
  float maxAbsX = 0;
  for (int i = 0; i < 180; ++i) {
    host.Step();
    // The largest offset is gathered on every step, since an overshoot in the middle of the drag
    // would no longer show in the final position.
    maxAbsX = std::max(maxAbsX, std::abs(runner->transform()->position().x));
  }
  EXPECT_LE(maxAbsX, runner->DefaultXMin);
  // DefaultXMin is the positive half width of the lane, so the left edge is its negative. The
  // equality is exact on purpose: the runner must be held at the edge itself, not just near it.
  EXPECT_EQ(runner->transform()->position().x, -runner->DefaultXMin);
  // 180 steps are three seconds, and at 8 units a second that gives z = 24. One step covers about
  // 0.13, so the tolerance of 0.2 forgives a single late step but not two.
  EXPECT_NEAR(runner->transform()->position().z, 8.0f * 3.0f, 0.2f);
  // The follow camera has moved in behind the runner.
  auto* cams = engine::FindObjectOfType<CameraManager>();
  EXPECT_FLOAT_EQ(cams->PlayerFollow->GetFollowOffsetBody()->FollowOffset.z, -5.5f);
}

TEST_F(MainScene, SettingsSwitchesAreButtonsOnTheScreenThatToggleAndSave) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.RunFrames(3);  // start steps, then the switches read the saved flags
  auto* settings = engine::FindObjectOfType<SettingController>();
  ASSERT_NE(settings, nullptr);
  // Both managers must hold the very controller found in the scene; with another instance, a click
  // on the screen would change flags that they do not read.
  EXPECT_EQ(engine::FindObjectOfType<AudioManager>()->SettingController.get(), settings);
  EXPECT_EQ(engine::FindObjectOfType<HapticManager>()->SettingController.get(), settings);
  // Asks for the state in the hierarchy, so a button under a hidden parent counts as hidden even
  // if its own flag is on.
  auto shown = [](engine::Button* b) { return b->gameObject()->activeInHierarchy(); };
  ASSERT_TRUE(settings->openSoundButton && settings->closeSoundButton && settings->openVibrationButton &&
              settings->closeVibrationButton);
  // Each switch is a pair of buttons with one showing at a time: the open one stands for sound
  // being on, which is the state of a first run.
  EXPECT_TRUE(shown(settings->openSoundButton));
  EXPECT_FALSE(shown(settings->closeSoundButton));

  // The switches sit on the screen, inside it, and not on top of each other.
  const engine::Rect sound = settings->openSoundButton->GetComponent<engine::RectTransform>()->WorldRect();
  const engine::Rect vibration = settings->openVibrationButton->GetComponent<engine::RectTransform>()->WorldRect();
  for (const engine::Rect& r : {sound, vibration}) {
    EXPECT_GE(r.x, 0.0f);
    EXPECT_LE(r.x + r.width, 540.0f);
    EXPECT_LE(r.y + r.height, 960.0f);
    EXPECT_GT(r.width, 40.0f);
  }
  // Only the horizontal spans are compared, so the switches have to sit side by side: one must end
  // where the other begins, or before.
  EXPECT_TRUE(sound.x >= vibration.x + vibration.width || vibration.x >= sound.x + sound.width);

  Click(settings->openSoundButton);
  EXPECT_FALSE(settings->isSoundEnable);
  EXPECT_FALSE(Saved()["UseSound"].get<bool>());
  EXPECT_TRUE(shown(settings->closeSoundButton));
  EXPECT_FALSE(shown(settings->openSoundButton));
  Click(settings->openVibrationButton);
  EXPECT_FALSE(Saved()["UseVibrate"].get<bool>());
  // The open button is hidden by now, so the way back goes through its counterpart, which has to
  // take clicks in the same place on the screen.
  Click(settings->closeSoundButton);
  EXPECT_TRUE(Saved()["UseSound"].get<bool>());
  EXPECT_TRUE(shown(settings->openSoundButton));

  // None of those presses started the run.
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  EXPECT_TRUE(runner->firstTouch);
  EXPECT_EQ(runner->transform()->position(), glm::vec3(0));
}

TEST_F(MainScene, SoundsPlayTheirShippedFilesUnlessSwitchedOff) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.RunFrames(3);
  auto* audio = AudioManager::Instance.get();
  ASSERT_NE(audio, nullptr);
  for (engine::AudioClip* clip : {audio->PlayerPressButtonAudioClip.get(), audio->ButtonMoveStartAudioClip.get(),
                                  audio->ButtonJumpCollectableSocketAudioClip.get(), audio->ButtonBulletToPoolAudioClip.get()}) {
    ASSERT_NE(clip, nullptr);
    // The length is checked twice: once measured from the file on disk and once as the loaded clip
    // reports it, so an empty file and a clip that failed to load both show up.
    EXPECT_GT(engine::WavDuration(clip->resolvedPath()), 0.02f) << clip->file;
    EXPECT_GT(clip->length, 0.02f) << clip->file;
  }
  auto* rec = engine::Audio::headless();
  ASSERT_NE(rec, nullptr);
  audio->OnPlayAudioClip(SoundType::ButtonJumpCollectableSocket);
  EXPECT_EQ(rec->PlayCount(audio->ButtonJumpCollectableSocketAudioClip->name), 1);
  audio->SettingController->ClickSoundButton();
  audio->OnPlayAudioClip(SoundType::ButtonJumpCollectableSocket);
  // The recorder's count adds up over the test, so a count that stays at 1 means the second
  // request was dropped while the sound was off.
  EXPECT_EQ(rec->PlayCount(audio->ButtonJumpCollectableSocketAudioClip->name), 1);
}

TEST_F(MainScene, TheRunnersTriggerMeetsWhatLiesOnTheRoad) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  auto* marker = engine::GameObject::Create("Marker");
  marker->transform()->SetPosition({0, 1, 10});
  marker->AddComponent<engine::BoxCollider>()->size = {4, 2, 0.2f};  // solid: the runner's side is the trigger
  auto* probe = marker->AddComponent<ContactProbe>();
  host.Step();
  engine::InputBackend::Tap({270, 300}, 1);
  // The marker's near face is at z = 9.9. After half a second the runner has covered at most 4
  // units, so a contact counted by now would be a false one.
  host.RunSeconds(0.5f);
  EXPECT_EQ(probe->enters, 0);
  host.RunSeconds(2.0f);  // 8 units a second: well past the marker
  EXPECT_EQ(probe->enters, 1);
  EXPECT_EQ(probe->exits, 1);
  EXPECT_EQ(probe->lastTag, "Player");
}

}  // namespace
