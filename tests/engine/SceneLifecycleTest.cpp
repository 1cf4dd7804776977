// Lifecycle order on activate / deactivate / destroy, including destruction from inside an
// update and from inside a channel raise.
#include <string>
#include <vector>

#include "TestScene.h"
#include "engine/Signal.h"

namespace {

// One log shared by all probes, so a comparison checks the order across objects as well as within
// one. SetUp empties it, and tests clear it again once their setup noise is in.
std::vector<std::string> g_events;

// Records each callback under the label it has at that moment. The onUpdate hook runs after
// ".Update" is logged, so whatever the hook destroys shows up behind that entry.
class Probe : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(Probe, engine::MonoBehaviour, label)
  std::string label = "p";
  std::function<void(Probe&)> onUpdate;
  void Awake() override { g_events.push_back(label + ".Awake"); }
  void OnEnable() override { g_events.push_back(label + ".OnEnable"); }
  void Start() override { g_events.push_back(label + ".Start"); }
  void Update() override {
    g_events.push_back(label + ".Update");
    if (onUpdate) onUpdate(*this);
  }
  void OnDisable() override { g_events.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_events.push_back(label + ".OnDestroy"); }
};
ENGINE_REGISTER_TYPE(Probe)

using Events = std::vector<std::string>;

// OnEnable dereferences ch, so the channel must be set before the component is enabled. Tests
// therefore build its object detached and place it in the scene afterwards.
class Listener : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(Listener, engine::MonoBehaviour)
  engine::Signal<>* ch = nullptr;
  void OnEnable() override { ch->AddListener(this, &Listener::Handle); }
  void OnDisable() override { ch->RemoveListener(this, &Listener::Handle); }
  void Handle() { engine::DestroyImmediate(gameObject()); }  // disabling removes the listener mid-raise
};

class Lifecycle : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_events.clear();
  }
  // AddComponent on an active object runs Awake and OnEnable before the label is set, so those two
  // are logged as "p"; later events carry the given label.
  Probe* Make(const std::string& label, engine::Transform* parent = nullptr) {
    auto* go = engine::GameObject::Create(label, parent);
    auto* p = go->AddComponent<Probe>();
    p->label = label;
    return p;
  }
};

TEST_F(Lifecycle, CreationEnablingStartAndUpdateRunInOrder) {
  auto* go = engine::GameObject::Create("a");
  go->AddComponent<Probe>()->label = "a";  // Awake/OnEnable ran with the default label
  EXPECT_EQ(g_events, (Events{"p.Awake", "p.OnEnable"}));
  g_events.clear();
  // Start waits for the first step and precedes that step's Update; the second step brings only an
  // Update.
  host.Step();
  host.Step();
  EXPECT_EQ(g_events, (Events{"a.Start", "a.Update", "a.Update"}));
}

TEST_F(Lifecycle, DeactivateAndReactivateCallDisableEnableButNotAwakeOrStartAgain) {
  Probe* parent = Make("parent");
  Probe* child = Make("child", parent->transform());
  host.Step();
  g_events.clear();
  parent->gameObject()->SetActive(false);
  EXPECT_FALSE(child->gameObject()->activeInHierarchy());
  EXPECT_TRUE(child->gameObject()->activeSelf());
  // The disable calls come from within SetActive, parent before child, without waiting for a step.
  // The child's own active flag stays set, which is why it returns with its parent.
  EXPECT_EQ(g_events, (Events{"parent.OnDisable", "child.OnDisable"}));
  g_events.clear();
  host.Step();  // inactive objects get no updates
  EXPECT_TRUE(g_events.empty());
  parent->gameObject()->SetActive(true);
  host.Step();
  EXPECT_EQ(g_events, (Events{"parent.OnEnable", "child.OnEnable", "parent.Update", "child.Update"}));
}

TEST_F(Lifecycle, ChildActivatedLaterIsWokenThen) {
  Probe* parent = Make("parent");
  auto* childGo = engine::GameObject::Create("child", parent->transform());
  childGo->SetActive(false);
  // On an inactive object Awake is held back, so the label is already in place when it finally
  // runs and the log reads "child.Awake".
  childGo->AddComponent<Probe>()->label = "child";
  g_events.clear();
  host.Step();
  EXPECT_EQ(g_events, (Events{"parent.Start", "parent.Update"}));
  g_events.clear();
  childGo->SetActive(true);
  EXPECT_EQ(g_events, (Events{"child.Awake", "child.OnEnable"}));
}

TEST_F(Lifecycle, DisabledBeforeStartGetsStartWhenEnabledAgain) {
  Probe* p = Make("a");
  // Disabling before the first step must postpone Start, not lose it: it runs once the component
  // is enabled again, ahead of its first Update.
  p->SetEnabled(false);
  host.Step();
  g_events.clear();
  p->SetEnabled(true);
  host.Step();
  EXPECT_EQ(g_events, (Events{"a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(Lifecycle, DestroyCompletesAtTheEndOfTheFrameEvenFromInsideAnUpdate) {
  Probe* a = Make("a");
  Probe* b = Make("b");
  host.Step();
  g_events.clear();
  engine::Ref<Probe> refB(b);
  a->onUpdate = [&](Probe&) {
    // Destroy only marks the object. b comes after a in the update order and still gets its Update
    // in this frame; OnDisable and OnDestroy follow at the end.
    engine::Destroy(b->gameObject());
    EXPECT_TRUE(refB);  // still there until the frame ends
  };
  host.Step();
  EXPECT_FALSE(refB);
  EXPECT_EQ(g_events, (Events{"a.Update", "b.Update", "b.OnDisable", "b.OnDestroy"}));
}

TEST_F(Lifecycle, DestroyImmediateOfALaterUpdaterSkipsItsUpdate) {
  Probe* a = Make("a");
  Probe* b = Make("b");
  host.Step();
  g_events.clear();
  // Unlike Destroy, this tears b down in the middle of the update pass, so the pass must cope with
  // an entry vanishing ahead of it.
  a->onUpdate = [&](Probe&) { engine::DestroyImmediate(b->gameObject()); };
  host.Step();
  EXPECT_EQ(g_events, (Events{"a.Update", "b.OnDisable", "b.OnDestroy"}));
}

TEST_F(Lifecycle, DestroyInsideARaiseRemovesItsListenerSafely) {
  engine::Signal<> channel;
  auto* go1 = engine::SceneManager::CreateDetached("l1");
  auto* l1 = go1->AddComponent<Listener>();
  l1->ch = &channel;
  // Placing the object enables the listener, which registers it on the channel assigned just
  // before.
  engine::SceneManager::Place(go1, nullptr);
  auto* go2 = engine::SceneManager::CreateDetached("l2");
  auto* l2 = go2->AddComponent<Listener>();
  l2->ch = &channel;
  engine::SceneManager::Place(go2, nullptr);
  ASSERT_EQ(channel.ListenerCount(), 2u);
  channel.Dispatch();  // both were in the snapshot; each destroys itself
  EXPECT_EQ(channel.ListenerCount(), 0u);
  channel.Dispatch();  // nothing dangling
}

TEST_F(Lifecycle, WeakReferenceReadsNoneAfterDestructionAndSlotsAreNotAliased) {
  auto* go = engine::GameObject::Create("x");
  engine::Ref<engine::GameObject> r(go);
  engine::Ref<engine::Transform> t(go->transform());
  EXPECT_TRUE(r);
  engine::DestroyImmediate(go);
  EXPECT_FALSE(r);
  EXPECT_FALSE(t);
  EXPECT_TRUE(r == nullptr);
  // A reference that remembered only the slot would now resolve to the new object; it must keep
  // reading as none.
  auto* other = engine::GameObject::Create("y");  // may reuse the slot
  EXPECT_FALSE(r);
  EXPECT_NE(r.get(), other);
}

TEST_F(Lifecycle, ObjectsMarkedToSurviveLoadsOutliveASceneReset) {
  Probe* keep = Make("keep");
  Probe* drop = Make("drop");
  engine::DontDestroyOnLoad(keep->gameObject());
  engine::Ref<Probe> k(keep), d(drop);
  engine::SceneManager::ResetActiveScene("Next");
  EXPECT_TRUE(k);
  EXPECT_FALSE(d);
  EXPECT_EQ(keep->gameObject()->scene(), &engine::SceneManager::Persistent());
  // The search must also cover the persistent scene, where the surviving probe now lives.
  EXPECT_EQ(engine::FindObjectOfType<Probe>(), keep);
}

TEST_F(Lifecycle, ScheduledCallsRunOnScaledTimeAndStopWithTheirOwner) {
  Probe* p = Make("a");
  int calls = 0;
  p->Invoke("Tick", [&] { ++calls; }, 0.1f);
  // At scale 0 no scaled time passes, so twenty frames bring the pending call no closer.
  engine::Time::timeScale = 0.0f;
  host.RunFrames(20);
  EXPECT_EQ(calls, 0);
  engine::Time::timeScale = 1.0f;
  host.RunFrames(7);
  EXPECT_EQ(calls, 1);
  p->InvokeRepeating("Rep", [&] { ++calls; }, 0.0f, 1.0f / 60.0f);
  host.RunFrames(3);
  // One earlier call plus one in each of the three frames makes 4.
  EXPECT_EQ(calls, 4);
  // Destroying the owner must cancel its repeating call, or the next three frames would raise the
  // count further.
  engine::DestroyImmediate(p->gameObject());
  host.RunFrames(3);
  EXPECT_EQ(calls, 4);
}

}  // namespace
