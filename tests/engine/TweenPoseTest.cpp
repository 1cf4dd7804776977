// Tweens write poses by slot: a slot outlives nothing it names, the table may grow under a
// running tween, and a world write follows the transform's parent of the moment.
#include <vector>

#include "TweenTest.h"
#include "engine/Transform.h"

namespace {

using engine::Tweens;
using enginetest::Near;
using enginetest::TweenTest;

// How a callback stops a later tween: killing it, or destroying its object and making another
// one, which takes the freed pose slot.
enum class Stop { Kill, DestroyAndReuseTheSlot };
const char* NameOf(Stop stop) { return stop == Stop::Kill ? "kill" : "destroy and reuse the slot"; }

// A short tween on an object of its own whose completion (six frames in) stops `later` as
// `stop` says; `fresh` is then the object made in the freed slot.
void StopOnCompletion(Stop stop, engine::Transform*& later, engine::Transform*& fresh) {
  engine::Transform* trigger = engine::GameObject::Create("trigger")->transform();
  Tweens::DOMoveX(trigger, 1, 0.1f).OnComplete([stop, &later, &fresh] {
    if (stop == Stop::Kill) {
      Tweens::Kill(later);
    } else {
      engine::DestroyImmediate(later->gameObject());
      fresh = engine::GameObject::Create("fresh")->transform();
    }
  });
}

TEST_F(TweenTest, AFreedSlotTakenAgainBeforeTheStepIsNotWrittenByTheDeadTween) {
  engine::Transform* gone = MakeObject("gone");
  Tweens::DOLocalMove(gone, {5, 5, 5}, 1.0f);
  Tweens::DOScale(gone, 3.0f, 1.0f);
  host.RunFrames(3);
  const uint32_t slot = gone->poseSlot();
  engine::DestroyImmediate(gone->gameObject());
  // Made before the next step: with slots reused latest first, it takes the freed one.
  engine::Transform* fresh = MakeObject("fresh");
  ASSERT_EQ(fresh->poseSlot(), slot);
  host.RunFrames(60);
  EXPECT_TRUE(Near(fresh->localPosition(), {0, 0, 0}));
  EXPECT_TRUE(Near(fresh->localScale(), {1, 1, 1}));
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ThePoseTableGrowsUnderRunningTweensWithoutLosingAPose) {
  engine::Transform* first = MakeObject("first");
  first->SetLocalPosition({1, 2, 3});
  Tweens::DOLocalMove(first, {4, 5, 6}, 0.5f);
  host.RunFrames(2);
  // Far more transforms than one chunk of the table holds, each with a pose of its own.
  std::vector<engine::Transform*> more;
  for (int i = 0; i < 5000; ++i) {
    more.push_back(MakeObject("more"));
    more.back()->SetLocalScale(glm::vec3(static_cast<float>(i)));
  }
  Tweens::DOScale(more.back(), 2.0f, 0.5f);
  host.RunFrames(60);
  EXPECT_TRUE(Near(first->localPosition(), {4, 5, 6}));
  EXPECT_TRUE(Near(more.back()->localScale(), {2, 2, 2}));
  for (int i = 0; i + 1 < 5000; i += 499)
    EXPECT_TRUE(Near(more[static_cast<size_t>(i)]->localScale(), glm::vec3(static_cast<float>(i))));
}

TEST_F(TweenTest, AWorldMoveFollowsTheParentOfTheMomentAndReportsWatchedMoves) {
  engine::Transform* p = MakeObject("p");
  p->SetLocalPosition({10, 0, 0});
  p->SetLocalScale({2, 2, 2});
  engine::Transform* q = MakeObject("q");
  q->SetLocalEulerAngles({0, 90, 0});
  engine::Transform* c = engine::GameObject::Create("c", p)->transform();
  c->AddWatcher();
  engine::Transform::TakeMoved([](uint32_t) {});
  Tweens::DOMove(c, {1, 2, 3}, 1.0f).SetEase(engine::Ease::Linear);
  host.RunFrames(10);
  int reported = 0;
  engine::Transform::TakeMoved([&](uint32_t slot) { reported += engine::Transform::AtSlot(slot) == c ? 1 : 100; });
  EXPECT_EQ(reported, 1);  // the tween's writes go through the moved list like a setter's
  c->SetParent(q, true);
  host.RunFrames(60);
  EXPECT_TRUE(Near(c->position(), {1, 2, 3}));
  EXPECT_TRUE(Near(q->InverseTransformPoint({1, 2, 3}), c->localPosition()));
  // Back to no parent at all: local and world are one.
  Tweens::DOMove(c, {-1, 0, 0}, 0.2f);
  c->SetParent(nullptr, true);
  host.RunFrames(30);
  EXPECT_TRUE(Near(c->localPosition(), {-1, 0, 0}));
  c->RemoveWatcher();
}

// The step works out the progress of a batch of running tweens before it writes any of
// them: a callback earlier in the same step that kills a later running tween, or destroys
// its object and makes one in the freed slot, must still stop that tween's write.
TEST_F(TweenTest, ACallbackStopsALaterRunningTweenBeforeItsWriteInTheSameStep) {
  for (Stop stop : {Stop::Kill, Stop::DestroyAndReuseTheSlot}) {
    SCOPED_TRACE(NameOf(stop));
    engine::Transform* later = MakeObject("later");
    engine::Transform* fresh = nullptr;
    const uint32_t slot = later->poseSlot();
    StopOnCompletion(stop, later, fresh);
    Tweens::DOLocalMove(later, {5, 5, 5}, 1.0f).SetEase(engine::Ease::Linear);
    host.RunFrames(5);
    const glm::vec3 before = later->localPosition();
    host.Step();  // the trigger completes; `later` is part-way through its second
    if (stop == Stop::Kill) {
      EXPECT_EQ(later->localPosition(), before);
    } else {
      ASSERT_NE(fresh, nullptr);
      ASSERT_EQ(fresh->poseSlot(), slot);
      EXPECT_TRUE(Near(fresh->localPosition(), {0, 0, 0}));
    }
    host.RunFrames(5);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    Tweens::KillAll();
  }
}

// A tween that starts in a step takes its start value after every earlier tween of that
// step has written, even when it shares a batch of records with them; and a callback earlier
// in the step that stops it, or destroys its object and makes one in the freed slot, keeps it
// from starting at all.
TEST_F(TweenTest, ATweenStartingInAStepFollowsTheEarlierWritesAndCallbacksOfThatStep) {
  engine::Transform* shared = MakeObject("shared");
  engine::Transform* twin = MakeObject("twin");  // the earlier tween alone, for its value
  Tweens::DOScale(shared, 3.0f, 1.0f);
  Tweens::DOScale(twin, 3.0f, 1.0f);
  host.RunFrames(5);
  Tweens::DOScale(shared, 5.0f, 1.0f).SetEase(engine::Ease::Linear);
  host.Step();
  const float written = twin->localScale().x;  // what the earlier tween wrote in this step
  EXPECT_FLOAT_EQ(shared->localScale().x, written + (5.0f - written) * (1.0f / 60.0f));
  Tweens::KillAll();

  for (Stop stop : {Stop::Kill, Stop::DestroyAndReuseTheSlot}) {
    SCOPED_TRACE(NameOf(stop));
    engine::Transform* later = MakeObject("later");
    later->SetLocalScale({2, 2, 2});
    engine::Transform* fresh = nullptr;
    const uint32_t slot = later->poseSlot();
    StopOnCompletion(stop, later, fresh);
    host.RunFrames(5);
    // Made just before the step in which the trigger completes: it would start there.
    Tweens::DOScale(later, 4.0f, 1.0f);
    host.Step();
    if (stop == Stop::Kill) {
      EXPECT_EQ(later->localScale(), glm::vec3(2, 2, 2));
    } else {
      ASSERT_NE(fresh, nullptr);
      ASSERT_EQ(fresh->poseSlot(), slot);
      EXPECT_EQ(fresh->localScale(), glm::vec3(1, 1, 1));
    }
    host.RunFrames(5);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    Tweens::KillAll();
  }
}

}  // namespace
