// Channel semantics: (receiver, handler) identity, snapshot raise, one-shot list, failures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestScene.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Signal.h"

namespace {

struct Recorder {
  std::string name;
  std::vector<std::string>* log;
  engine::Signal<int>* ch = nullptr;
  Recorder* victim = nullptr;
  Recorder* late = nullptr;
  void Hit(int v) { log->push_back(name + ":" + std::to_string(v)); }
  void Other(int v) { log->push_back(name + "/other:" + std::to_string(v)); }
  void RemoveSelf(int v) {
    Hit(v);
    ch->RemoveListener(this, &Recorder::RemoveSelf);
  }
  void RemoveVictim(int v) {
    Hit(v);
    ch->RemoveListener(victim, &Recorder::Hit);
  }
  void AddLate(int v) {
    Hit(v);
    ch->AddListener(late, &Recorder::Hit);
  }
  void Throw(int) { throw std::runtime_error("boom"); }
};

class SignalTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  engine::Signal<int> ch;
  Recorder a{"a", &log, &ch}, b{"b", &log, &ch}, c{"c", &log, &ch};
};

TEST_F(SignalTest, IdentityIsReceiverAndHandler) {
  ch.AddListener(&a, &Recorder::Hit);
  ch.AddListener(&a, &Recorder::Hit);    // duplicate: ignored
  ch.AddListener(&b, &Recorder::Hit);    // same handler, other object: a second listener
  ch.AddListener(&a, &Recorder::Other);  // same object, other handler
  ch.Dispatch(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a/other:1"}));
  log.clear();
  ch.RemoveListener(&a, &Recorder::Hit);
  ch.RemoveListener(&c, &Recorder::Hit);  // never added: ignored
  ch.Dispatch(2);
  EXPECT_EQ(log, (std::vector<std::string>{"b:2", "a/other:2"}));
}

TEST_F(SignalTest, ChangesDuringARaiseHoldFromTheNextRaise) {
  struct Case {
    const char* what;
    void (Recorder::*first)(int);
    std::vector<std::string> firstRaise, secondRaise;
  };
  const Case cases[] = {
      {"removes itself", &Recorder::RemoveSelf, {"a:1", "b:1", "c:1"}, {"b:2", "c:2"}},
      {"removes a later listener", &Recorder::RemoveVictim, {"a:1", "b:1", "c:1"}, {"a:2", "c:2"}},
      {"adds a listener", &Recorder::AddLate, {"a:1", "b:1", "c:1"}, {"a:2", "b:2", "c:2", "d:2"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    engine::Signal<int> s;
    std::vector<std::string> out;
    Recorder x{"a", &out, &s}, y{"b", &out, &s}, z{"c", &out, &s}, d{"d", &out, &s};
    x.victim = &y;
    x.late = &d;
    s.AddListener(&x, k.first);
    s.AddListener(&y, &Recorder::Hit);
    s.AddListener(&z, &Recorder::Hit);
    s.Dispatch(1);
    EXPECT_EQ(out, k.firstRaise);
    out.clear();
    s.Dispatch(2);
    EXPECT_EQ(out, k.secondRaise);  // adding d again in raise 2 is a duplicate: one call
  }
}

TEST_F(SignalTest, OneShotListenersRunOnceAfterThePersistentOnes) {
  ch.AddOnce(&b, &Recorder::Hit);
  ch.AddOnce(&b, &Recorder::Hit);  // duplicate: once
  ch.AddListener(&a, &Recorder::Hit);
  ch.RemoveListener(&b, &Recorder::Hit);  // does not touch the once list
  ch.Dispatch(1);
  ch.Dispatch(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:2"}));
  EXPECT_EQ(ch.OnceCount(), 0u);
}

TEST_F(SignalTest, AFailingListenerStopsTheRaiseAndReachesTheRaiser) {
  ch.AddListener(&a, &Recorder::Hit);
  ch.AddListener(&b, &Recorder::Throw);
  ch.AddListener(&c, &Recorder::Hit);
  EXPECT_THROW(ch.Dispatch(1), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
  ch.RemoveListener(&b, &Recorder::Throw);  // the channel is usable after the failure
  log.clear();
  ch.Dispatch(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "c:2"}));
}

TEST_F(SignalTest, RaiseWithoutListenersAndRemoveAll) {
  ch.Dispatch(1);
  ch.RemoveListener(&a, &Recorder::Hit);
  ch.AddListener(&a, &Recorder::Hit);
  ch.AddOnce(&b, &Recorder::Hit);
  ch.RemoveAllListeners();
  ch.Dispatch(2);
  EXPECT_TRUE(log.empty());
}

}  // namespace

// A component freed during a raise by an earlier handler is not called from the snapshot:
// the raise must never reach into freed memory.
namespace {
class RaiseReceiver : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(RaiseReceiver, engine::MonoBehaviour)
  std::vector<std::string>* log = nullptr;
  engine::GameObject* doomed = nullptr;
  void Hit(int v) {
    log->push_back(gameObject()->name + ":" + std::to_string(v));
    if (doomed) engine::DestroyImmediate(doomed);
  }
};
class SignalReceiverTest : public enginetest::SceneTest {};
}  // namespace

TEST_F(SignalReceiverTest, AReceiverFreedDuringTheRaiseIsSkipped) {
  std::vector<std::string> log;
  engine::Signal<int> ch;
  auto* first = engine::GameObject::Create("first")->AddComponent<RaiseReceiver>();
  auto* second = engine::GameObject::Create("second")->AddComponent<RaiseReceiver>();
  auto* third = engine::GameObject::Create("third")->AddComponent<RaiseReceiver>();
  for (auto* l : {first, second, third}) {
    l->log = &log;
    ch.AddListener(l, &RaiseReceiver::Hit);
  }
  first->doomed = second->gameObject();
  ch.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first:1", "third:1"}));
}
