// The tween step: clocks and time scale, delays, loops, speed, completion, kill and rewind,
// destroyed targets and callbacks that change the tween list while it is being walked.
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TweenTest.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace {

using engine::Ease;
using engine::Tweens;
using enginetest::Near;
using enginetest::TweenTest;

TEST_F(TweenTest, CompletionFrameFollowsItsClockAndTheTimeScale) {
  // 0.5 s at 60 frames a second: 30 frames of a clock running at normal speed.
  struct Case {
    float timeScale;
    bool delayedCall;
    bool ignoreTimeScale;
    int expectedFrame;  // -1: never
  };
  const Case cases[] = {
      {1, false, false, 30}, {2, false, false, 15}, {0, false, false, -1}, {0.5f, false, false, 60},
      {2, false, true, 30},  {0, false, true, 30},  {1, true, true, 30},   {2, true, true, 30},
      {0, true, true, 30},   {2, true, false, 15},  {0, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << " delayed " << c.delayedCall << " unscaled "
                                    << c.ignoreTimeScale);
    Tweens::KillAll();
    engine::Time::timeScale = c.timeScale;
    bool done = false;
    if (c.delayedCall) {
      Tweens::DelayedCall(0.5f, [&] { done = true; }, c.ignoreTimeScale);
    } else {
      engine::Transform* t = MakeObject();
      Tweens::DOMoveX(t, 1, 0.5f).SetEase(Ease::Linear).SetUpdate(c.ignoreTimeScale).OnComplete([&, t] {
        EXPECT_EQ(t->position().x, 1.0f);  // the final value is written before the callback
        done = true;
      });
    }
    EXPECT_EQ(FramesUntil([&] { return done; }, 200), c.expectedFrame);
  }
}

TEST_F(TweenTest, DelayedCallsDefaultToUnscaledTime) {
  engine::Time::timeScale = 0;
  bool done = false;
  Tweens::DelayedCall(0.1f, [&] { done = true; });
  EXPECT_EQ(FramesUntil([&] { return done; }), 6);
}

TEST_F(TweenTest, ScaledProgressUnderDoubleTimeScale) {
  engine::Time::timeScale = 2;
  engine::Transform* t = MakeObject();
  Tweens::DOLocalMoveX(t, 1, 1).SetEase(Ease::Linear);
  host.RunFrames(15);  // 0.25 s of unscaled time = 0.5 s of tween time
  EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
  engine::Time::timeScale = 0;
  host.RunFrames(10);
  EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
}

TEST_F(TweenTest, DelayPostponesStartAndTheStartValueIsTakenAfterIt) {
  engine::Transform* t = MakeObject();
  int completions = 0;
  Tweens::DOMoveX(t, 10, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  host.RunFrames(15);
  EXPECT_EQ(t->position().x, 0.0f);
  t->SetPosition({6, 0, 0});  // moved while the tween waits: this becomes the start
  host.RunFrames(15 + 15);   // rest of the delay, then half the tween
  EXPECT_NEAR(t->position().x, 8.0f, 1e-3f);
  host.RunFrames(14);
  EXPECT_EQ(completions, 0);
  host.Step();  // frame 60 = delay + duration
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(t->position().x, 10.0f);
  host.RunFrames(5);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, InfiniteYoyoGoesUpAndDownWithoutEnd) {
  engine::HeadlessHost h(0.05f);
  engine::Transform* t = MakeObject();
  bool completed = false;
  Tweens::DOLocalMoveY(t, 0.2f, 1).SetEase(Ease::Linear).SetLoops(-1, engine::LoopType::Yoyo).OnComplete([&] {
    completed = true;
  });
  const float expected[] = {0.1f, 0.2f, 0.1f, 0.0f, 0.1f, 0.2f, 0.1f, 0.0f};  // every 0.5 s
  for (float y : expected) {
    h.RunFrames(10);
    EXPECT_NEAR(t->localPosition().y, y, 1e-4f);
  }
  h.RunFrames(200);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(Tweens::IsTweening(t));
}

TEST_F(TweenTest, FiniteLoopsEndOnTheirLastLeg) {
  engine::HeadlessHost h(0.05f);
  struct Case {
    int loops;
    engine::LoopType type;
    float midSecondLoop, end;
  };
  const Case cases[] = {
      {2, engine::LoopType::Yoyo, 0.5f, 0.0f},
      {3, engine::LoopType::Yoyo, 0.5f, 1.0f},
      {2, engine::LoopType::Restart, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    engine::Transform* t = MakeObject();
    bool done = false;
    Tweens::DOLocalMoveX(t, 1, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { done = true; });
    h.RunFrames(30);
    EXPECT_NEAR(t->localPosition().x, c.midSecondLoop, 1e-4f);
    h.RunFrames(20 * c.loops - 30);
    EXPECT_TRUE(done);
    EXPECT_EQ(t->localPosition().x, c.end);
  }
}

TEST_F(TweenTest, SpeedBasedDurationIsDistanceOverSpeedTakenAtStart) {
  engine::Transform* a = MakeObject("a");
  bool aDone = false;
  Tweens::DOLocalMove(a, {3, 4, 0}, 10).SetSpeedBased().SetEase(Ease::Linear).OnComplete([&] { aDone = true; });
  engine::Transform* b = MakeObject("b");
  bool bDone = false;
  // Distance measured after the delay, from where b then stands: 2 units at 4 per second.
  Tweens::DOLocalMove(b, {0, 0, 0}, 4).SetSpeedBased().SetDelay(0.25f).OnComplete([&] { bDone = true; });
  b->SetLocalPosition({0, 0, 2});
  int frame = 0, aFrame = -1, bFrame = -1;
  while (++frame < 200 && (aFrame < 0 || bFrame < 0)) {
    host.Step();
    if (aDone && aFrame < 0) aFrame = frame;
    if (bDone && bFrame < 0) bFrame = frame;
    if (frame == 15) {
      EXPECT_TRUE(Near(a->localPosition(), {1.5f, 2.0f, 0}, 1e-3f));
    }
  }
  EXPECT_EQ(aFrame, 30);  // 5 units at 10 per second
  EXPECT_EQ(bFrame, 45);  // 0.25 s delay + 0.5 s
}

TEST_F(TweenTest, SpeedBasedWithNothingToCoverCompletesAtOnce) {
  engine::Transform* t = MakeObject();
  t->SetLocalPosition({1, 2, 3});
  int done = 0;
  Tweens::DOLocalMove(t, {1, 2, 3}, 5).SetSpeedBased().OnComplete([&] { ++done; });
  Tweens::DOLocalMove(t, {9, 9, 9}, 0).SetSpeedBased().OnComplete([&] { ++done; });  // speed 0
  host.Step();
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(Near(t->localPosition(), {9, 9, 9}));
}

TEST_F(TweenTest, ZeroDurationTweenWritesItsEndOnTheFirstStep) {
  engine::Transform* t = MakeObject();
  Tweens::DOScale(t, 0.2f, 0);
  EXPECT_TRUE(Near(t->localScale(), {1, 1, 1}));
  host.Step();
  EXPECT_TRUE(Near(t->localScale(), {0.2f, 0.2f, 0.2f}));
}

TEST_F(TweenTest, LaterTweenOnTheSamePropertyWritesLast) {
  // A seat move of the whole position and a nudge of its z started after it: while both
  // run, z comes from the nudge; the longer seat move then ends on its own value.
  engine::Transform* t = MakeObject();
  t->SetLocalPosition({1, 1, 1});
  Tweens::DOLocalMove(t, {0, 0, 0}, 0.1f).SetEase(Ease::Linear);
  Tweens::DOLocalMoveZ(t, 0.3f, 0.05f).SetEase(Ease::Linear);
  host.RunFrames(3);
  EXPECT_NEAR(t->localPosition().z, 0.3f, 1e-4f);
  EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
  host.RunFrames(3);
  EXPECT_TRUE(Near(t->localPosition(), {0, 0, 0}));
}

TEST_F(TweenTest, DestroyedTargetEndsSilentlyWhateverItsPhase) {
  int callbacks = 0;
  engine::Transform* running = MakeObject("running");
  Tweens::DOMoveX(running, 5, 1).OnComplete([&] { ++callbacks; });
  // Linked elsewhere, but still writing to `running`.
  engine::Transform* elsewhere = MakeObject("elsewhere");
  Tweens::DOScale(running, 2, 1).SetTarget(elsewhere).OnComplete([&] { ++callbacks; });
  engine::Transform* waiting = MakeObject("waiting");
  Tweens::DOScale(waiting, 3, 1).SetDelay(0.5f).OnComplete([&] { ++callbacks; });
  // A tween earlier in the list destroys a later tween's target inside its callback, in
  // the very step the later one is about to be advanced.
  engine::Transform* later = MakeObject("later");
  engine::Transform* killer = MakeObject("killer");
  Tweens::DOMoveY(killer, 1, 0.5f).OnComplete([&] { engine::DestroyImmediate(later->gameObject()); });
  Tweens::DORotate(later, {0, 90, 0}, 0.5f).OnComplete([&] { ++callbacks; });
  const size_t liveBefore = engine::Object::LiveCount();
  host.RunFrames(10);
  engine::DestroyImmediate(running->gameObject());
  engine::Destroy(waiting->gameObject());  // deferred to the end of the frame
  host.RunFrames(200);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  EXPECT_LT(engine::Object::LiveCount(), liveBefore);
  // A new object may reuse a freed slot; the old tweens must not reach it.
  engine::Transform* fresh = MakeObject("fresh");
  host.RunFrames(60);
  EXPECT_TRUE(Near(fresh->position(), {0, 0, 0}));
  EXPECT_TRUE(Near(fresh->localScale(), {1, 1, 1}));
}

TEST_F(TweenTest, DelayedCallLinkedToAnObjectDiesWithIt) {
  engine::Transform* owner = MakeObject();
  bool ran = false;
  Tweens::DelayedCall(0.2f, [&] { ran = true; }).SetTarget(owner->gameObject());
  host.RunFrames(5);
  engine::DestroyImmediate(owner->gameObject());
  host.RunFrames(30);
  EXPECT_FALSE(ran);
}

TEST_F(TweenTest, TweensMadeInACallbackStartNextFrameAndKillsTakeEffectAtOnce) {
  engine::Transform* a = MakeObject("a");
  engine::Transform* b = MakeObject("b");
  engine::Transform* c = MakeObject("c");
  std::vector<std::string> order;
  bool bDone = false;
  Tweens::DOMoveX(a, 1, 0.1f).OnComplete([&] {
    order.push_back("a");
    Tweens::DOMoveX(a, 2, 0.1f).SetEase(Ease::Linear).OnComplete([&] { order.push_back("a2"); });
    Tweens::Kill(b);  // later in the list: must not run its last frame
    Tweens::DelayedCall(0, [&] { order.push_back("call"); });
  });
  Tweens::DOMoveX(b, 1, 0.1f).OnComplete([&] { bDone = true; });
  Tweens::DOMoveX(c, 1, 0.1f).OnComplete([&] { order.push_back("c"); });
  host.RunFrames(5);
  EXPECT_TRUE(order.empty());
  const float bBefore = b->position().x;
  host.Step();  // frame 6: a, b and c all reach 0.1 s
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(a->position().x, 1.0f);  // the new tween has not advanced yet
  EXPECT_EQ(b->position().x, bBefore);
  host.Step();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "call"}));
  EXPECT_NEAR(a->position().x, 1.0f + 1.0f / 6.0f, 1e-4f);
  host.RunFrames(5);
  EXPECT_EQ(order.back(), "a2");
  EXPECT_FALSE(bDone);
}

TEST_F(TweenTest, CallbackKillingItsOwnTargetOrEverythingIsSafe) {
  engine::Transform* t = MakeObject();
  int later = 0;
  Tweens::DOMoveX(t, 1, 0.05f).OnComplete([&] {
    Tweens::Kill(t);
    Tweens::KillAll();
  });
  Tweens::DelayedCall(0.05f, [&] { ++later; });
  host.RunFrames(10);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndTheStepGoesOn) {
  engine::LogCapture log;
  bool second = false;
  Tweens::DelayedCall(0.05f, [] { throw std::runtime_error("callback failed"); });
  Tweens::DelayedCall(0.05f, [&] { second = true; });
  host.RunFrames(5);
  EXPECT_TRUE(second);
  EXPECT_TRUE(log.Contains("callback failed"));
}

TEST_F(TweenTest, RewindRestoresStartValuesAndRemovesEveryTweenOfTheObject) {
  engine::Transform* t = MakeObject();
  t->SetLocalScale({1, 1, 1});
  t->SetLocalPosition({0, 1, 0});
  int callbacks = 0;
  // Scale up, and on completion back down: the chain of a button's click animation.
  Tweens::DOScale(t, 1.25f, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
    ++callbacks;
    Tweens::DOScale(t, 1, 0.1f).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; });
  });
  Tweens::DOScale(t, 3, 1).SetEase(Ease::Linear);  // second tween on the same property
  Tweens::DOLocalMoveY(t, 5, 1).SetDelay(1);       // still waiting: holds no start value
  host.RunFrames(3);
  EXPECT_NE(t->localScale().x, 1.0f);
  EXPECT_EQ(Tweens::Rewind(t), 3);
  EXPECT_TRUE(Near(t->localScale(), {1, 1, 1}));  // the earliest tween's start wins
  EXPECT_TRUE(Near(t->localPosition(), {0, 1, 0}));
  EXPECT_FALSE(Tweens::IsTweening(t));
  host.RunFrames(120);
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(Near(t->localScale(), {1, 1, 1}));
  EXPECT_TRUE(Near(t->localPosition(), {0, 1, 0}));
  EXPECT_EQ(Tweens::Rewind(t), 0);
}

class Label : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(Label, engine::MonoBehaviour)
};

TEST_F(TweenTest, RewindAndKillThroughAnyComponentOfTheObject) {
  engine::Transform* t = MakeObject();
  auto* label = t->gameObject()->AddComponent<Label>();
  engine::Transform* other = MakeObject("other");
  // A text's punch runs on its transform; rewinding the text reaches it.
  Tweens::DOPunchScale(t, {0.25f, 0.25f, 0.25f}, 0.5f, 10, 1).SetEase(Ease::Linear);
  Tweens::DOScale(other, 2, 0.5f);
  host.RunFrames(3);
  EXPECT_EQ(Tweens::Rewind(label), 1);
  EXPECT_TRUE(Near(t->localScale(), {1, 1, 1}));
  EXPECT_TRUE(Tweens::IsTweening(other));
  EXPECT_EQ(Tweens::Kill(other->gameObject()), 1);
  const glm::vec3 kept = other->localScale();
  host.RunFrames(60);
  EXPECT_TRUE(Near(other->localScale(), kept));
}

TEST_F(TweenTest, HandleReachesTheTweenInLaterFrames) {
  engine::Transform* t = MakeObject();
  engine::TweenHandle h = Tweens::DOMoveX(t, 1, 1).Handle();
  host.RunFrames(3);
  EXPECT_TRUE(h.IsActive());
  h.Kill();
  EXPECT_FALSE(h.IsActive());
  const float x = t->position().x;
  host.RunFrames(3);
  EXPECT_EQ(t->position().x, x);
  EXPECT_FALSE(engine::TweenHandle().IsActive());
}

// Ended tweens are removed from the middle of the list; those after them move down and must
// keep their own clock and stay reachable by handle.
TEST_F(TweenTest, TweensAfterRemovedOnesKeepTheirClockAndHandle) {
  engine::Transform* a = MakeObject("a");
  engine::Transform* b = MakeObject("b");
  engine::Transform* c = MakeObject("c");
  Tweens::DOMoveX(a, 1, 0.05f);
  engine::TweenHandle hb = Tweens::DOMoveX(b, 1, 1).SetEase(Ease::Linear).Handle();
  Tweens::DOMoveX(c, 1, 1).SetEase(Ease::Linear);
  host.RunFrames(10);
  EXPECT_EQ(a->position().x, 1.0f);
  ASSERT_TRUE(hb.IsActive());
  const float xb = b->position().x, xc = c->position().x;
  EXPECT_GT(xb, 0.0f);
  EXPECT_EQ(xb, xc);
  hb.Kill();
  EXPECT_FALSE(hb.IsActive());
  host.RunFrames(3);
  EXPECT_EQ(b->position().x, xb);
  EXPECT_GT(c->position().x, xc);
}

TEST_F(TweenTest, MissingTargetIsLoggedAndDoesNothing) {
  engine::LogCapture log;
  bool ran = false;
  Tweens::DOMove(nullptr, {1, 1, 1}, 0.1f).SetDelay(0.1f).OnComplete([&] { ran = true; });
  host.RunFrames(30);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.Contains("DOMove: the tween's target is missing"));
}

TEST_F(TweenTest, InactiveObjectsKeepTweening) {
  engine::Transform* t = MakeObject();
  t->gameObject()->SetActive(false);
  bool done = false;
  Tweens::DOScale(t, 0, 0.1f).OnComplete([&] { done = true; });
  host.RunFrames(6);
  EXPECT_TRUE(done);
  EXPECT_TRUE(Near(t->localScale(), {0, 0, 0}));
}

// Callbacks are held in the tween's own storage whatever their size, and moved when the
// tweens before them end: each runs once, on its own completion, and what it captured goes
// with it (run or not).
TEST_F(TweenTest, CallbacksOfAnySizeRunOnceAndReleaseWhatTheyHold) {
  auto held = std::make_shared<int>(0);
  std::vector<int> order;
  engine::Transform* t = MakeObject();
  // Killed below, at the head of the list: the later ones are moved down over it.
  Tweens::DOMoveX(t, 1, 1.0f).OnComplete([held, &order] { order.push_back(0); });
  // Two pointers (as a plain std::function keeps inline), 48 bytes, and far more.
  Tweens::DelayedCall(0.05f, [held, &order] { order.push_back(1); });
  std::array<char, 24> mid{};
  Tweens::DelayedCall(0.1f, [held, &order, mid] { order.push_back(2 + mid[0]); });
  std::array<char, 200> big{};
  Tweens::DelayedCall(0.15f, [held, &order, big] { order.push_back(3 + big[0]); });
  Tweens::DelayedCall(0.2f, std::function<void()>([held, &order] { order.push_back(4); }));
  // Killed before it could run: never called, still released.
  Tweens::DelayedCall(0.1f, [held, &order, big] { order.push_back(99 + big[0]); }).SetTarget(t->gameObject());
  Tweens::Kill(t->gameObject());  // the move and the linked call
  EXPECT_EQ(held.use_count(), 7);
  host.RunFrames(1);  // the killed ones are dropped at the end of the step, callbacks with them
  EXPECT_EQ(held.use_count(), 5);
  EXPECT_TRUE(order.empty());
  host.RunFrames(30);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
