// App lifecycle: the boot moments and their lists, buffers, pause and focus, SetPause, the
// persistent app object, the culture fix and the settings asset.
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <thread>

#include "CoreTest.h"
#include "ExtTask.h"
#include "Helper.h"
#include "MnThread.h"
#include "QuorApp.h"
#include "QuorvaneSettings.h"
#include "engine/Application.h"
#include "engine/AudioListener.h"
#include "engine/GameObject.h"

using namespace Quorvane;
using Core::Runtime::Helper;
using engine::Application;
using engine::StartupMoment;
using engine::Task;

namespace {

// The tests drive the app's start-up, pause and settings code through static entry points and
// hand-stepped frames, then read the outcome from a trace that the registered handlers append to.
// The order of the trace, its length and the suffix on each entry are the evidence. Frames matter
// as much as calls: some work waits for the next host step, and the culture fix runs at most once
// in a frame. Several tests also change engine or process state, so the values they depend on are
// set first.
class QuorAppTest : public coretest::CoreTest {
 protected:
  coretest::Trace trace;

  // The lists are process-wide; handlers of this test must not reach the next one.
  void TearDown() override {
    // Handlers made by Note capture this fixture, so one left in a list would call into a
    // destroyed object when a later test ran that list.
    for (auto* list : {&QuorApp::InitAfterAssembliesLoaded, &QuorApp::InitBeforeSplashScreen, &QuorApp::InitBeforeSceneLoad,
                       &QuorApp::InitAfterSceneLoad, &QuorApp::InitBeforeStart, &QuorApp::InitOnStart})
      list->ClearAll();
    // These two lists pass a bool instead of an object, so their type differs and they cannot join
    // the array above.
    QuorApp::OnApplication_Pause.ClearAll();
    QuorApp::OnApplication_Focus.ClearAll();
    CoreTest::TearDown();
  }

  // The suffix records whether the argument held anything, which lets a test tell a run with an
  // empty value from one that carried data.
  Core::TaskDelegate<object> Note(const std::string& name) {
    return [this, name](const object& v) -> Task<void> {
      trace(name + (v.has_value() ? ":value" : ":empty"));
      return ExtTask::WaitInstant();
    };
  }
  Core::TaskDelegate<bool> NoteBool(const std::string& name) {
    return [this, name](bool v) -> Task<void> {
      trace(name + (v ? ":true" : ":false"));
      return ExtTask::WaitInstant();
    };
  }
};

TEST_F(QuorAppTest, BootMomentsRunTheirListsInOrderAroundTheFrameworksOwnHandlers) {
  // Start on a fresh frame: a fix already applied in the current one would suppress the fix
  // expected below.
  host.Step();
  // The count is not reset between tests, so only differences from this starting value are
  // checked.
  const int base = Helper::AppliedCount();
  Application::RunStartupHooks(StartupMoment::SubsystemRegistration);
  EXPECT_EQ(Helper::AppliedCount(), base + 1);  // Helper.Register fixes the culture at once
  host.Step();                                  // a later moment: the -11 fix applies again

  // Orders -12 and -10 bracket the framework's own fix at -11. The first handler therefore still
  // sees one application, the one from registration, and the second sees two.
  QuorApp::InitBeforeSceneLoad.Register(
      true,
      [this, base](const object&) -> Task<void> {
        trace("before-fix:" + std::to_string(Helper::AppliedCount() - base));
        return ExtTask::WaitInstant();
      },
      ViewCore::ConstClient, -12);
  QuorApp::InitBeforeSceneLoad.Register(
      true,
      [this, base](const object&) -> Task<void> {
        // The app object does not exist yet at order -10, but it does once the BeforeSceneLoad
        // hooks have returned, so it is made after this handler and within the same moment.
        trace("after-fix:" + std::to_string(Helper::AppliedCount() - base) + (QuorApp::Instance() ? ":app" : ":noapp"));
        return ExtTask::WaitInstant();
      },
      ViewCore::ConstClient, -10);
  // Registered without a buffer, these handlers stay silent until their moment comes, so the trace
  // shows the order of the moments and not the order of registration.
  QuorApp::InitAfterAssembliesLoaded.Register(true, Note("assemblies"));
  QuorApp::InitBeforeSplashScreen.Register(true, Note("splash"));
  QuorApp::InitAfterSceneLoad.Register(true, Note("sceneLoaded"));
  QuorApp::InitBeforeStart.Register(true, Note("beforeStart"));
  QuorApp::InitOnStart.Register(true, Note("onStart"));
  MnThread::ExecuteInThread([this] { trace("queued"); });  // waits for the drain loop

  // AfterSceneLoad is held back from this loop so that the app object can be examined before the
  // scene counts as loaded.
  for (auto m : {StartupMoment::AfterAssembliesLoaded, StartupMoment::BeforeSplashScreen, StartupMoment::BeforeSceneLoad}) {
    Application::RunStartupHooks(m);
  }
  auto* app = QuorApp::Instance();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->gameObject()->name, "Quorvane.App");
  EXPECT_EQ(app->gameObject()->scene(), &engine::SceneManager::Persistent());
  Application::RunStartupHooks(StartupMoment::AfterSceneLoad);
  // Six entries so far. InitBeforeStart has already run as part of the AfterSceneLoad hooks, while
  // the onStart and queued entries are absent because both need a frame.
  EXPECT_EQ(trace.events, (std::vector<std::string>{"assemblies:empty", "splash:empty", "before-fix:1", "after-fix:2:noapp",
                                                    "sceneLoaded:empty", "beforeStart:empty"}));
  host.Step();  // the app object's start, and the drain loop's first pass
  // The step adds two entries to the six. The app object's start comes before the drain pass, so a
  // start handler runs ahead of actions queued during boot.
  EXPECT_EQ(trace.events.size(), 8u);
  EXPECT_EQ(trace.events[6], "onStart:empty");
  EXPECT_EQ(trace.events[7], "queued");
}

TEST_F(QuorAppTest, PhaseListsHoldTheirBuffersWhateverHasRun) {
  // The last argument asks for the buffered value: the handler is called during registration,
  // before the moment has come, and again when the list runs. That is why "early" appears twice
  // below.
  QuorApp::InitAfterSceneLoad.Register(true, Note("early"), ViewCore::ConstClient, 0, true);
  QuorApp::InitAfterSceneLoad.Register(true, Note("plain"));
  EXPECT_EQ(trace.events, (std::vector<std::string>{"early:empty"}));
  QuorApp::AfterSceneLoad();
  EXPECT_EQ(trace.events, (std::vector<std::string>{"early:empty", "early:empty", "plain:empty"}));
  QuorApp::InitAfterSceneLoad.Register(true, Note("late"), ViewCore::ConstClient, 1);
  QuorApp::InitAfterSceneLoad.Register(true, Note("lateBuffered"), ViewCore::ConstClient, 1, true);
  // Three earlier entries plus this one make four; a handler registered late is called only if it
  // asked for the buffer.
  EXPECT_EQ(trace.events.back(), "lateBuffered:empty");
  EXPECT_EQ(trace.events.size(), 4u);  // "late" never runs: its moment has passed

  QuorApp::InitInstance();
  // No handler is registered yet, so these dispatches leave no trace. They carry the opposite of
  // the buffered values, so a buffer that followed them would show up below as pause:true and
  // focus:false.
  Application::pauseChanged().Dispatch(true);
  Application::focusChanged().Dispatch(false);
  QuorApp::OnApplication_Pause.Register(true, NoteBool("pause"), ViewCore::ConstClient, 0, true);
  QuorApp::OnApplication_Focus.Register(true, NoteBool("focus"), ViewCore::ConstClient, 0, true);
  EXPECT_EQ(trace.events[4], "pause:false");  // runs never update the buffers
  EXPECT_EQ(trace.events[5], "focus:true");
  // Unlike the buffered calls made at registration, a dispatch hands its own value to the
  // handlers.
  Application::pauseChanged().Dispatch(true);
  Application::focusChanged().Dispatch(false);
  EXPECT_EQ(trace.events[6], "pause:true");
  EXPECT_EQ(trace.events[7], "focus:false");
}

TEST_F(QuorAppTest, PauseAndFocusReapplyTheCultureFix) {
  host.Step();
  const int base = Helper::AppliedCount();
  Application::RunStartupHooks(StartupMoment::SubsystemRegistration);
  QuorApp::BeforeSceneLoad();  // same moment: the fix is not applied twice
  EXPECT_EQ(Helper::AppliedCount(), base + 1);
  // A new frame is needed here, or the pause below would fall under the once-per-frame limit.
  host.Step();
  Application::pauseChanged().Dispatch(true);
  EXPECT_EQ(Helper::AppliedCount(), base + 2);
  Application::focusChanged().Dispatch(true);  // same frame
  // Pause and focus share that limit, so the second event in a frame adds nothing, even though it
  // is of another kind.
  EXPECT_EQ(Helper::AppliedCount(), base + 2);
  host.Step();
  // Losing focus reapplies the fix just as gaining it does.
  Application::focusChanged().Dispatch(false);
  EXPECT_EQ(Helper::AppliedCount(), base + 3);
}

TEST_F(QuorAppTest, OneLiveAppObject) {
  QuorApp::InitInstance();
  auto* first = QuorApp::Instance();
  ASSERT_NE(first, nullptr);
  // A repeated call keeps the existing object, so callers need not check first.
  QuorApp::InitInstance();
  EXPECT_EQ(QuorApp::Instance(), first);

  auto* stray = engine::GameObject::Create("Stray");
  // The reference is taken before the component is added because the object is destroyed inside
  // AddComponent. Afterwards the raw pointer must not be used, while the reference reports the
  // loss.
  engine::Ref<engine::GameObject> strayRef(stray);
  stray->AddComponent<QuorApp>();  // wakes, is not the app object: removes its own object
  EXPECT_FALSE(strayRef);
  EXPECT_EQ(QuorApp::Instance(), first);

  // Instance turns null as soon as the object is destroyed, which is what lets the next
  // InitInstance build a replacement.
  engine::DestroyImmediate(first->gameObject());
  EXPECT_EQ(QuorApp::Instance(), nullptr);
  QuorApp::InitInstance();
  EXPECT_NE(QuorApp::Instance(), nullptr);
}

TEST_F(QuorAppTest, SetPauseRemembersAndRestoresTimeScaleAndVolume) {
  // P pause, R resume, S set time scale 0.5 and volume 0.8, Z set time scale 0.
  const struct {
    // Each string is run one letter at a time. In "SPPR", S sets 0.5 and 0.8, the first P keeps
    // them and writes zeros, the second P keeps nothing new, and R puts 0.5 and 0.8 back.
    const char* steps;
    float timeScale, volume;
  } cases[] = {
      {"R", 1.0f, 1.0f},            // right after start-up the remembered values are 1
      {"RSR", 0.5f, 0.8f},          // the second resume has nothing left to restore
      {"SPPR", 0.5f, 0.8f},         // a second pause does not overwrite what the first kept
      {"SZPR", 1.0f, 0.8f},         // stopped already: the start-up value comes back
      {"RSZPR", 0.0f, 0.8f},        // stopped already after a resume: stays stopped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    // Each case needs a new app object so that the remembered values start at 1 again. Time scale
    // and volume are engine-wide and would otherwise carry over from the previous case.
    engine::SceneManager::ResetAll();
    engine::Time::timeScale = 1.0f;
    engine::AudioListener::volume = 1.0f;
    QuorApp::InitInstance();
    for (const char* p = c.steps; *p; ++p) {
      switch (*p) {
        case 'P':
          QuorApp::SetPause(true);
          // Checked after every pause, so a second pause must leave both at zero too.
          EXPECT_EQ(engine::Time::timeScale, 0.0f);
          EXPECT_EQ(engine::AudioListener::volume, 0.0f);
          break;
        case 'R': QuorApp::SetPause(false); break;
        case 'S':
          engine::Time::timeScale = 0.5f;
          engine::AudioListener::volume = 0.8f;
          break;
        case 'Z': engine::Time::timeScale = 0.0f; break;
      }
    }
    // Exact comparison works because the values are stored and put back, never computed.
    EXPECT_EQ(engine::Time::timeScale, c.timeScale);
    EXPECT_EQ(engine::AudioListener::volume, c.volume);
  }
}

// A user locale that writes decimal commas.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

std::string Format(double v) {
  // A stream takes the global locale when it is constructed, so building a new one on each call
  // shows the locale in force at that time.
  std::ostringstream out;
  out << v;
  return out.str();
}

TEST_F(QuorAppTest, CultureFixFormatsNumbersWithADotOnEveryThread) {
  // A default-constructed locale is a copy of the current global one, kept here to be put back at
  // the end.
  const std::locale before;
  // The new locale owns the facet and deletes it, so there is no matching delete here.
  std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  // Proves that the comma is really in effect; otherwise the checks after the fix could pass
  // without it doing anything.
  ASSERT_EQ(Format(0.5), "0,5");
  Helper::FixCultureInfo();
  EXPECT_EQ(Format(0.5), "0.5");
  std::string onWorker;
  // The join comes before the read of onWorker, so the two threads never touch the string at once.
  std::thread([&] { onWorker = Format(2.25); }).join();
  EXPECT_EQ(onWorker, "2.25");
  char buf[16];
  // snprintf follows the C locale, which is separate from the one streams use, so it gets its own
  // check.
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  EXPECT_STREQ(buf, "1.5");
  std::locale::global(before);
}

TEST_F(QuorAppTest, SettingsAssetIsLoadedByResourcePath) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("quorvane-settings-" + std::to_string(::getpid()));
  fs::remove_all(root);
  engine::Assets::SetRoot(root);
  EXPECT_EQ(QuorvaneSettings::ins(), nullptr);
  EXPECT_EQ(QuorvaneSettings::ins(), nullptr);  // tried again, and reported again
  EXPECT_EQ(LogCount("QuorvaneSettings:null", engine::LogType::Error), 2u);

  fs::create_directories(root / "resources" / "Quorvane");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // ins() reads it.
  std::ofstream(root / "resources" / "Quorvane" / "QuorvaneSettings.json")
      << R"({"type": "QuorvaneSettings", "fields": {"buildNumber": 42, "LogLevel": "ERROR",
             "Products": [{"ProductID": "coins", "ProductType": "NonConsumable"}]}})";
  // The earlier failures were not remembered, so the asset is found as soon as its file exists.
  auto* s = QuorvaneSettings::ins();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->buildNumber, 42);
  EXPECT_EQ(s->LogLevel, LogLevel::ERROR);
  ASSERT_EQ(s->Products.size(), 1u);
  EXPECT_EQ(s->Products[0].ProductType, ProductType::NonConsumable);
  // The file does not mention this field or the platform keys below, so they show the defaults.
  EXPECT_EQ(s->NotificationTitle, "We missed you!");
  EXPECT_EQ(s->platform_Android.PlatformKey, "Android");
  EXPECT_EQ(s->platform_IOS.PlatformKey, "IOS");
  EXPECT_EQ(s->platform, &s->platform_Android);
  // Once loaded, the same object is returned again.
  EXPECT_EQ(QuorvaneSettings::ins(), s);
  fs::remove_all(root);
}

}  // namespace
