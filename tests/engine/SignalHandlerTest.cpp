// Every kind of handler a channel takes reaches the right function on the right object: the
// raise calls most handlers as plain functions resolved when they are added, so a wrong
// `this` adjustment or a virtual handler bound too early would call the wrong code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Signal.h"

namespace {

using Log = std::vector<std::string>;

struct Named {
  std::string tag;
  Log* log = nullptr;
  void Hit(int v) { log->push_back(tag + ":" + std::to_string(v)); }
  void HitConst(int v) const { log->push_back(tag + "/const:" + std::to_string(v)); }
  void HitNoexcept(int v) noexcept { log->push_back(tag + "/noexcept:" + std::to_string(v)); }
  void HitLong(long v) { log->push_back(tag + "/long:" + std::to_string(v)); }
  void HitRef(const int& v) { log->push_back(tag + "/ref:" + std::to_string(v)); }
  bool HitReturning(int v) {
    Hit(v);
    return true;
  }
};

// Named sits after another base with data and a vtable: its `this` is not the object's.
struct Padding {
  virtual ~Padding() = default;
  double pad[3] = {1, 2, 3};
};
struct Engined : engine::Object, Padding, Named {};

// A receiver that adds itself while only its base is built: the handler that runs later is the
// override of the type it ends up as.
struct Announcer : engine::Object {
  explicit Announcer(engine::Signal<int>& ch, Log* l) : log(l) { ch.AddListener(this, &Announcer::Hit); }
  virtual void Hit(int v) { log->push_back("announcer:" + std::to_string(v)); }
  Log* log;
};
struct LoudAnnouncer : Announcer {
  using Announcer::Announcer;
  void Hit(int v) override { log->push_back("loud:" + std::to_string(v)); }
};

void FreeHit(void* receiver, int v) { static_cast<Named*>(receiver)->Hit(v * 10); }

TEST(SignalHandlers, EveryKindOfHandlerReachesItsReceiverAndIsOneListener) {
  struct Case {
    const char* what;
    // Adds the listener (twice: the second is a duplicate) or removes it.
    std::function<void(engine::Signal<int>&, Engined&, Named&, bool add)> apply;
    const char* call;  // what raise 1 logs
  };
  auto both = [](auto method) {
    return [method](engine::Signal<int>& ch, Engined& e, Named&, bool add) {
      if (add) ch.AddListener(&e, method);
      else ch.RemoveListener(&e, method);
    };
  };
  auto plain = [](auto method) {
    return [method](engine::Signal<int>& ch, Engined&, Named& n, bool add) {
      if (add) ch.AddListener(&n, method);
      else ch.RemoveListener(&n, method);
    };
  };
  const Case cases[] = {
      {"a member of a base that is not at the object's address", both(&Named::Hit), "e:1"},
      {"the same as a member of the derived class", both(static_cast<void (Engined::*)(int)>(&Named::Hit)), "e:1"},
      {"a const member", both(&Named::HitConst), "e/const:1"},
      {"a noexcept member", both(&Named::HitNoexcept), "e/noexcept:1"},
      {"a member taking another type", both(&Named::HitLong), "e/long:1"},
      {"a member taking a reference", both(&Named::HitRef), "e/ref:1"},
      {"a member returning a value", both(&Named::HitReturning), "e:1"},
      {"a member of a receiver that is no engine object", plain(&Named::Hit), "n:1"},
      {"a free function with its receiver",
       [](engine::Signal<int>& ch, Engined&, Named& n, bool add) {
         void* receiver = &n;
         if (add) ch.AddListener(receiver, &FreeHit);
         else ch.RemoveListener(receiver, &FreeHit);
       },
       "n:10"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Log log;
    Engined e;
    e.tag = "e";
    e.log = &log;
    Named n{"n", &log};
    engine::Signal<int> ch;
    k.apply(ch, e, n, true);
    k.apply(ch, e, n, true);
    EXPECT_EQ(ch.ListenerCount(), 1u);
    ch.Raise(1);
    k.apply(ch, e, n, false);
    EXPECT_EQ(ch.ListenerCount(), 0u);
    ch.Raise(2);
    EXPECT_EQ(log, (Log{k.call}));
  }
}

TEST(SignalHandlers, AVirtualHandlerCallsTheReceiversOverride) {
  Log log;
  engine::Signal<int> ch;
  LoudAnnouncer loud(ch, &log);  // added from Announcer's constructor
  Announcer plain(ch, &log);
  ch.Raise(1);
  EXPECT_EQ(log, (Log{"loud:1", "announcer:1"}));
}

}  // namespace
