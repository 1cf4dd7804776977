// Channel semantics: (receiver, handler) identity, snapshot raise, one-shot list, failures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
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

// Receivers named by their handle: a freed receiver's entry goes, and a new object built at
// the same address is a receiver of its own. Receivers live in one buffer, so that a new one
// lands exactly where a freed one was (what the allocator did in the game, by chance).
namespace {

class Slotted : public engine::Object {
 public:
  explicit Slotted(std::string n, std::vector<std::string>* l) : tag(std::move(n)), log(l) {}
  std::string tag;
  std::vector<std::string>* log;
  engine::Signal<int>* ch = nullptr;
  std::function<void()> onHit;
  void Hit(int v) {
    log->push_back(tag + ":" + std::to_string(v));
    if (onHit) onHit();
  }
  // Raises the channel again from inside a raise, once.
  void Raise(int v) {
    if (auto* c = std::exchange(ch, nullptr)) {
      log->push_back(tag + ":raises");
      c->Raise(v);
    }
  }
};

// One receiver at a time in a fixed place.
class Place {
 public:
  Slotted* Build(std::string tag, std::vector<std::string>* log) {
    Free();
    live_ = new (storage_) Slotted(std::move(tag), log);
    return live_;
  }
  void Free() {
    if (live_) live_->~Slotted();
    live_ = nullptr;
  }
  ~Place() { Free(); }

 private:
  alignas(Slotted) unsigned char storage_[sizeof(Slotted)];
  Slotted* live_ = nullptr;
};

TEST(SignalReceiverIdentity, AReceiverFreedWithoutRemovingItselfNeverStandsInForANewOne) {
  struct Case {
    const char* what;
    // Runs the scenario on one channel and one place; returns what the raises called.
    std::function<void(engine::Signal<int>&, Place&, std::vector<std::string>&)> run;
    std::vector<std::string> calls;
    size_t listenersAfter;
  };
  const Case cases[] = {
      {"a new receiver at the freed one's address is added and raised, round after round",
       [](auto& ch, Place& place, auto& log) {
         for (int round = 0; round < 3; ++round) {
           Slotted* r = place.Build("r" + std::to_string(round), &log);
           ch.AddListener(r, &Slotted::Hit);
           ch.Raise(round);
           place.Free();  // freed without removing itself
         }
         ch.Raise(9);  // nobody left
       },
       {"r0:0", "r1:1", "r2:2"},
       0},
      {"the same, with no raise between: the freed entries do not pile up",
       [](auto& ch, Place& place, auto& log) {
         for (int round = 0; round < 3; ++round) ch.AddListener(place.Build("r" + std::to_string(round), &log), &Slotted::Hit);
         ch.Raise(1);
       },
       {"r2:1"},
       1},
      {"removing the new receiver takes out its own entry",
       [](auto& ch, Place& place, auto& log) {
         ch.AddListener(place.Build("old", &log), &Slotted::Hit);
         Slotted* fresh = place.Build("new", &log);
         ch.AddListener(fresh, &Slotted::Hit);
         ch.RemoveListener(fresh, &Slotted::Hit);
         ch.Raise(1);
       },
       {},
       0},
      {"a one-shot listener of a freed receiver is not called; the new one's is",
       [](auto& ch, Place& place, auto& log) {
         ch.AddOnce(place.Build("old", &log), &Slotted::Hit);
         ch.AddOnce(place.Build("new", &log), &Slotted::Hit);
         ch.Raise(1);
         ch.Raise(2);
       },
       {"new:1"},
       0},
      {"a receiver freed by an earlier handler and rebuilt in the same raise: the rebuilt one from the next raise",
       [](auto& ch, Place& place, auto& log) {
         Slotted first("first", &log);
         first.onHit = [&] { ch.AddListener(place.Build("rebuilt", &log), &Slotted::Hit); };
         ch.AddListener(&first, &Slotted::Hit);
         ch.AddListener(place.Build("doomed", &log), &Slotted::Hit);
         ch.Raise(1);
         first.onHit = nullptr;
         ch.Raise(2);
         ch.RemoveListener(&first, &Slotted::Hit);
       },
       {"first:1", "first:2", "rebuilt:2"},
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    engine::Signal<int> ch;
    std::vector<std::string> log;
    Place place;
    k.run(ch, place, log);
    EXPECT_EQ(log, k.calls);
    EXPECT_EQ(ch.ListenerCount(), k.listenersAfter);
  }
}

// A raise with nothing pending and nothing freed since the last one walks the list without
// checks; each case here leaves that state in another way, and the raises after it must still
// skip freed receivers, hold back additions and run one-shot listeners once.
TEST(SignalReceiverIdentity, TheUncheckedRaiseHoldsEveryGuarantee) {
  struct Case {
    const char* what;
    std::function<void(engine::Signal<int>&, Place&, std::vector<std::string>&)> run;
    std::vector<std::string> calls;
    size_t listenersAfter;
  };
  const Case cases[] = {
      {"the only receiver freed between raises is not called",
       [](auto& ch, Place& place, auto& log) {
         ch.AddListener(place.Build("only", &log), &Slotted::Hit);
         ch.Raise(1);
         place.Free();
         ch.Raise(2);
       },
       {"only:1"},
       0},
      {"the last listener frees the first: the next raise skips it",
       [](auto& ch, Place& place, auto& log) {
         Slotted last("last", &log);
         last.onHit = [&] { place.Free(); };
         ch.AddListener(place.Build("first", &log), &Slotted::Hit);
         ch.AddListener(&last, &Slotted::Hit);
         ch.Raise(1);
         ch.Raise(2);
         ch.RemoveListener(&last, &Slotted::Hit);
       },
       {"first:1", "last:1", "last:2"},
       0},
      {"an unrelated free, a checked raise, then the receiver's own free",
       [](auto& ch, Place& place, auto& log) {
         ch.AddListener(place.Build("r", &log), &Slotted::Hit);
         {
           Slotted bystander("bystander", &log);
         }
         ch.Raise(1);
         ch.Raise(2);
         place.Free();
         ch.Raise(3);
       },
       {"r:1", "r:2"},
       0},
      {"the only listener adds another: raised from the next raise",
       [](auto& ch, Place& place, auto& log) {
         Slotted added("added", &log);
         Slotted* only = place.Build("only", &log);
         only->onHit = [&ch, &added] { ch.AddListener(&added, &Slotted::Hit); };
         ch.AddListener(only, &Slotted::Hit);
         ch.Raise(1);
         ch.Raise(2);
         ch.RemoveListener(&added, &Slotted::Hit);
         place.Free();
       },
       {"only:1", "only:2", "added:2"},
       0},
      {"the only listener raises again after an addition: the nested raise calls it, the outer not",
       [](auto& ch, Place& place, auto& log) {
         Slotted late("late", &log);
         Slotted* only = place.Build("only", &log);
         int calls = 0;
         only->onHit = [&] {
           if (calls++ > 0) return;
           ch.AddListener(&late, &Slotted::Hit);
           ch.Raise(7);
         };
         ch.AddListener(only, &Slotted::Hit);
         ch.Raise(1);
         ch.Raise(2);
         ch.RemoveListener(&late, &Slotted::Hit);
       },
       {"only:1", "only:7", "late:7", "only:2", "late:2"},
       1},
      {"a one-shot listener raising the channel from its own call runs once",
       [](auto& ch, Place& place, auto& log) {
         Slotted* persistent = place.Build("p", &log);
         Slotted once("once", &log);
         once.onHit = [&] { ch.Raise(2); };
         ch.AddListener(persistent, &Slotted::Hit);
         ch.AddOnce(&once, &Slotted::Hit);
         ch.Raise(1);
         ch.Raise(3);
       },
       {"p:1", "once:1", "p:2", "p:3"},
       1},
      {"the only listener fails once: the raise after it is whole",
       [](auto& ch, Place& place, auto& log) {
         Slotted* only = place.Build("only", &log);
         int failures = 1;
         only->onHit = [&failures] {
           if (failures-- > 0) throw std::runtime_error("boom");
         };
         ch.AddListener(only, &Slotted::Hit);
         EXPECT_THROW(ch.Raise(1), std::runtime_error);
         ch.Raise(2);
         ch.Raise(3);
       },
       {"only:1", "only:2", "only:3"},
       1},
      {"the only listener removes everything: later additions are raised",
       [](auto& ch, Place& place, auto& log) {
         Slotted* only = place.Build("only", &log);
         Slotted once("once", &log);
         bool cleared = false;
         only->onHit = [&ch, &cleared] {
           if (!std::exchange(cleared, true)) ch.RemoveAllListeners();
         };
         ch.AddListener(only, &Slotted::Hit);
         ch.AddOnce(&once, &Slotted::Hit);
         ch.Raise(1);
         ch.Raise(2);
         ch.AddListener(only, &Slotted::Hit);
         ch.Raise(3);
       },
       {"only:1", "only:3"},
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    engine::Signal<int> ch;
    std::vector<std::string> log;
    Place place;
    k.run(ch, place, log);
    EXPECT_EQ(log, k.calls);
    EXPECT_EQ(ch.ListenerCount(), k.listenersAfter);
  }
}

// The unchecked raise calls its listeners a few at a time, the odd ones first; a free made by
// any of them hands the rest of the list, from the entry after its own, to the checked calls.
// Every length up to two full turns and a remainder, each listener freeing the next receiver,
// the last one or an object that listens to nothing: each living receiver is called once, in
// adding order, on that raise and the ones after it.
TEST(SignalReceiverIdentity, EveryLengthAndEveryPlaceOfAFreeCallsEachLivingReceiverOnce) {
  enum Victim { kNone, kNext, kLast, kBystander };
  for (int n = 1; n <= 10; ++n) {
    for (int freer = -1; freer < n; ++freer) {
      for (Victim victim : {kNone, kNext, kLast, kBystander}) {
        if ((freer < 0) != (victim == kNone)) continue;
        const int doomed = victim == kNext ? freer + 1 : victim == kLast ? n - 1 : -1;
        if ((victim == kNext || victim == kLast) && (doomed >= n || doomed <= freer)) continue;
        SCOPED_TRACE(std::to_string(n) + " listeners, listener " + std::to_string(freer) + " frees " +
                     (victim == kBystander ? std::string("a bystander") : std::to_string(doomed)));
        engine::Signal<int> ch;
        std::vector<std::string> log;
        std::vector<std::unique_ptr<Slotted>> receivers;
        for (int i = 0; i < n; ++i) {
          receivers.push_back(std::make_unique<Slotted>("r" + std::to_string(i), &log));
          ch.AddListener(receivers.back().get(), &Slotted::Hit);
        }
        auto bystander = std::make_unique<Slotted>("bystander", &log);
        if (freer >= 0) {
          receivers[freer]->onHit = [&] {
            if (victim == kBystander) bystander.reset();
            else receivers[doomed].reset();
          };
        }
        for (int raise = 1; raise <= 3; ++raise) {
          log.clear();
          ch.Raise(raise);
          std::vector<std::string> expected;
          for (int i = 0; i < n; ++i)
            if (i != doomed) expected.push_back("r" + std::to_string(i) + ":" + std::to_string(raise));
          EXPECT_EQ(log, expected) << "raise " << raise;
        }
        EXPECT_EQ(ch.ListenerCount(), static_cast<size_t>(doomed >= 0 ? n - 1 : n));
      }
    }
  }
}

TEST(SignalNesting, ARaiseFromAHandlerCallsTheListOfItsOwnStart) {
  engine::Signal<int> ch;
  std::vector<std::string> log;
  Slotted outer("outer", &log), a("a", &log), late("late", &log), gone("gone", &log), once("once", &log);
  outer.ch = &ch;
  int depth = 0;
  a.onHit = [&] {
    if (depth++ > 0) return;
    ch.AddListener(&late, &Slotted::Hit);     // before the nested raise: it calls `late`
    ch.RemoveListener(&gone, &Slotted::Hit);  // before the nested raise: it skips `gone`
  };
  ch.AddListener(&a, &Slotted::Hit);
  ch.AddListener(&outer, &Slotted::Raise);
  ch.AddListener(&gone, &Slotted::Hit);
  ch.AddOnce(&once, &Slotted::Hit);
  ch.Raise(1);
  // The outer raise still calls `gone` (it was in its snapshot), not `late`; the one-shot
  // listener runs once, in the nested raise that reached it first.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "outer:raises", "a:1", "late:1", "once:1", "gone:1"}));
  log.clear();
  ch.RemoveListener(&outer, &Slotted::Raise);
  ch.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "late:2"}));
  EXPECT_EQ(ch.OnceCount(), 0u);
}

TEST(SignalFailure, RemovalsMadeBeforeAThrowHoldAfterIt) {
  engine::Signal<int> ch;
  std::vector<std::string> log;
  Slotted a("a", &log), b("b", &log), c("c", &log);
  a.onHit = [&] { ch.RemoveListener(&c, &Slotted::Hit); };
  b.onHit = [] { throw std::runtime_error("boom"); };
  ch.AddListener(&a, &Slotted::Hit);
  ch.AddListener(&b, &Slotted::Hit);
  ch.AddListener(&c, &Slotted::Hit);
  ch.AddOnce(&c, &Slotted::Hit);
  EXPECT_THROW(ch.Raise(1), std::runtime_error);
  a.onHit = b.onHit = nullptr;
  ch.Raise(2);  // `c` removed; the one-shot listener, not reached by the failed raise, runs now
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2", "c:2"}));
  EXPECT_EQ(ch.ListenerCount(), 2u);
}

}  // namespace
