// What the tweens write along the way: ease curves, jumps, punches, paths, rotations, value
// tweens, fades and fill amounts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TweenTest.h"
#include "engine/Color.h"

namespace {

using engine::Ease;
using engine::Tweens;
using enginetest::Near;
using enginetest::TweenTest;

TEST(Ease, CurvesMatchTheirFormulas) {
  struct Case {
    Ease ease;
    float t, value;
  };
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.5f, 0.5f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InQuad, 0.5f, 0.25f},
      // 1 + 2.70158 (t - 1)^3 + 1.70158 (t - 1)^2
      {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::OutBack, 0.25f, 0.8174098f},
      {Ease::OutBack, 0.9f, 1.0143142f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(engine::Evaluate(c.ease, c.t), c.value, 1e-6f) << static_cast<int>(c.ease) << " at " << c.t;
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutBack}) {
    EXPECT_EQ(engine::Evaluate(e, 0.0f), 0.0f);
    EXPECT_EQ(engine::Evaluate(e, 1.0f), 1.0f);
  }
}

TEST_F(TweenTest, OutBackScaleOvershootsThenSettlesOnTheEnd) {
  engine::HeadlessHost h(0.05f);
  engine::Transform* t = MakeObject();
  t->SetLocalScale({0, 0, 0});
  Tweens::DOScale(t, 2, 0.5f).SetEase(Ease::OutBack);
  float peak = 0;
  for (int i = 1; i <= 10; ++i) {
    h.Step();
    if (i == 5) {
      EXPECT_NEAR(t->localScale().x, 2 * 1.0876975f, 1e-4f);
    }
    peak = std::max(peak, t->localScale().x);
  }
  EXPECT_GT(peak, 2.15f);  // the back ease's overshoot peaks near 10 %
  EXPECT_EQ(t->localScale(), glm::vec3(2, 2, 2));
}

TEST_F(TweenTest, DefaultEaseIsSmoothNotLinear) {
  engine::HeadlessHost h(0.05f);
  engine::Transform* t = MakeObject();
  Tweens::DOMoveX(t, 1, 1);
  h.RunFrames(10);
  EXPECT_NEAR(t->position().x, engine::Evaluate(Tweens::defaultEase, 0.5f), 1e-4f);
  EXPECT_NE(Tweens::defaultEase, Ease::Linear);
}

TEST_F(TweenTest, JumpHopsOnYAndLandsExactlyOnTheEnd) {
  engine::HeadlessHost h(0.0625f);
  engine::Transform* t = MakeObject();
  t->SetPosition({0, 0, 1});
  bool done = false;
  Tweens::DOJump(t, {4, 0, 5}, 1, 2, 1).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  // Two hops of half a second each: peak height at their middles, ground between them.
  struct Sample {
    int frame;
    glm::vec3 pos;
  };
  const Sample samples[] = {
      {2, {0.5f, 0.75f, 1.5f}},  // a quarter into the first hop: 4 f (1 - f) = 0.75
      {4, {1, 1, 2}},            // top of the first hop
      {8, {2, 0, 3}},            // hand-over between the hops
      {12, {3, 1, 4}},           // top of the second hop
  };
  int frame = 0;
  for (const Sample& s : samples) {
    h.RunFrames(s.frame - frame);
    frame = s.frame;
    EXPECT_TRUE(Near(t->position(), s.pos, 1e-4f)) << "frame " << s.frame;
  }
  h.RunFrames(16 - frame);
  EXPECT_TRUE(done);
  EXPECT_EQ(t->position(), glm::vec3(4, 0, 5));
}

TEST_F(TweenTest, LocalJumpAddsTheHopOnLocalYAboveTheStraightLine) {
  engine::Transform* parent = MakeObject("parent");
  parent->SetPosition({0, 10, 0});
  parent->SetEulerAngles({0, 0, 90});  // world y of the child no longer follows its local y
  engine::Transform* t = engine::GameObject::Create("child", parent)->transform();
  t->SetLocalPosition({2, 2, 0});
  engine::HeadlessHost h(0.05f);
  Tweens::DOLocalJump(t, {0, 0, 0}, 1, 1, 0.2f).SetEase(Ease::Linear);
  h.RunFrames(2);
  EXPECT_TRUE(Near(t->localPosition(), {1, 2, 0}, 1e-4f));
  h.RunFrames(2);
  EXPECT_EQ(t->localPosition(), glm::vec3(0, 0, 0));
}

TEST_F(TweenTest, PunchSwingsForwardFirstDecaysAndReturnsToStart) {
  struct Case {
    float elasticity;
    float firstPeak, firstBackSwing;
  };
  // vibrato 2 over 1 s: four half-swings of 0.25 s with amplitudes 1, 3/4, 1/2, 1/4.
  const Case cases[] = {{1.0f, 1.5f, 1 - 0.375f}, {0.5f, 1.5f, 1 - 0.1875f}, {0.0f, 1.5f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elasticity);
    engine::HeadlessHost h(0.0625f);
    engine::Transform* t = MakeObject();
    Tweens::DOPunchScale(t, {0.5f, 0.5f, 0.5f}, 1, 2, c.elasticity).SetEase(Ease::Linear);
    std::vector<float> xs;
    for (int i = 0; i < 16; ++i) {
      h.Step();
      xs.push_back(t->localScale().x);
    }
    EXPECT_NEAR(xs[1], c.firstPeak, 1e-4f);       // t = 0.125: middle of the first swing
    EXPECT_NEAR(xs[5], c.firstBackSwing, 1e-4f);  // t = 0.375
    EXPECT_NEAR(xs[9], 1.25f, 1e-4f);             // t = 0.625: third swing, half amplitude
    EXPECT_GT(xs[1], xs[9]);
    if (c.elasticity == 0.0f) {
      EXPECT_GE(*std::min_element(xs.begin(), xs.end()), 1.0f);
    }
    EXPECT_EQ(t->localScale(), glm::vec3(1, 1, 1));
  }
}

TEST(CatmullRomPath, PassesThroughEveryPointAndMeasuresArcLength) {
  const std::vector<glm::vec3> pts{{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}};
  engine::CatmullRomPath path(pts, engine::PathType::CatmullRom, 5);
  // Every point of the input lies on the curve: find it among fine samples by distance.
  for (const glm::vec3& p : pts) {
    float best = 1e9f;
    for (int i = 0; i <= 2000; ++i) best = std::min(best, glm::length(path.PointAtFraction(i / 2000.0f) - p));
    EXPECT_LT(best, 2e-3f);
  }
  EXPECT_EQ(path.PointAtFraction(0), pts.front());
  EXPECT_EQ(path.PointAtFraction(1), pts.back());
  for (int s = 0; s < 3; ++s) EXPECT_EQ(path.Evaluate(s, 0), pts[static_cast<size_t>(s)]);
  // The curve is longer than the straight segments, and a finer table measures it longer still.
  float chords = 0;
  for (size_t i = 1; i < pts.size(); ++i) chords += glm::length(pts[i] - pts[i - 1]);
  engine::CatmullRomPath fine(pts, engine::PathType::CatmullRom, 50);
  EXPECT_GT(path.Length(), chords);
  EXPECT_GE(fine.Length(), path.Length());
  EXPECT_NEAR(fine.Length(), path.Length(), 0.02f * fine.Length());
  engine::CatmullRomPath straight(pts, engine::PathType::Linear, 5);
  EXPECT_NEAR(straight.Length(), chords, 1e-4f);
  EXPECT_TRUE(Near(straight.PointAtDistance(glm::length(pts[1])), pts[1]));
}

TEST(CatmullRomPath, EndTangentsComeFromMirroredPoints) {
  // Three points on a line: mirrored phantoms keep the whole curve on that line, at even
  // spacing, so the midpoint of the first segment is the chord's midpoint.
  engine::CatmullRomPath path({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, engine::PathType::CatmullRom, 8);
  EXPECT_TRUE(Near(path.Evaluate(0, 0.5f), {1, 0, 0}));
  EXPECT_TRUE(Near(path.Evaluate(1, 0.5f), {3, 0, 0}));
  EXPECT_NEAR(path.Length(), 4.0f, 1e-4f);
  EXPECT_TRUE(Near(path.PointAtDistance(2.5f), {2.5f, 0, 0}, 1e-4f));
}

TEST_F(TweenTest, PathTweenRunsEvenlyThroughItsPointsFromWhereTheObjectStands) {
  engine::Transform* t = MakeObject();
  t->SetPosition({0, 0, 0});
  const std::vector<glm::vec3> pts{{0, 0, 0}, {2, 1, 0}, {10, 4, 0}, {14, 10, 3}};  // segments of uneven length
  bool done = false;
  Tweens::DOPath(t, pts, 1, engine::PathType::CatmullRom, engine::PathMode::Full3D, 5).SetEase(Ease::Linear).OnComplete([&] {
    done = true;
  });
  std::vector<glm::vec3> track;
  for (int i = 0; i < 60; ++i) {
    host.Step();
    track.push_back(t->position());
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(t->position(), pts.back());
  float minStep = 1e9f, maxStep = 0;
  for (size_t i = 1; i + 1 < track.size(); ++i) {
    const float step = glm::length(track[i] - track[i - 1]);
    minStep = std::min(minStep, step);
    maxStep = std::max(maxStep, step);
  }
  EXPECT_LT(maxStep / minStep, 1.02f);  // even speed along the whole curve
  for (size_t k = 1; k + 1 < pts.size(); ++k) {
    float nearest = 1e9f;
    for (const glm::vec3& p : track) nearest = std::min(nearest, glm::length(p - pts[k]));
    EXPECT_LT(nearest, maxStep);
  }
}

TEST_F(TweenTest, PathTweenPrependsTheCurrentPositionAndCanBeSpeedBased) {
  engine::Transform* t = MakeObject();
  t->SetLocalPosition({0, 0, -3});
  bool done = false;
  Tweens::DOLocalPath(t, {{0, 0, 0}, {4, 0, 0}}, 2, engine::PathType::Linear)
      .SetSpeedBased()
      .SetEase(Ease::Linear)
      .OnComplete([&] { done = true; });
  host.RunFrames(90);  // 1.5 s at 2 units per second: 3 units, the first corner
  EXPECT_TRUE(Near(t->localPosition(), {0, 0, 0}, 1e-3f));
  EXPECT_EQ(FramesUntil([&] { return done; }), 120);  // 7 units in 3.5 s
}

TEST_F(TweenTest, RotationTurnsEachAxisTheShortWayAndEndsOnTheTarget) {
  engine::HeadlessHost h(0.05f);
  engine::Transform* t = MakeObject();
  t->SetLocalEulerAngles({0, 10, 0});
  Tweens::DOLocalRotate(t, {0, 280, 0}, 1).SetEase(Ease::Linear);  // -90 degrees, not +270
  h.RunFrames(10);
  EXPECT_NEAR(t->localEulerAngles().y, 325.0f, 1e-2f);
  h.RunFrames(10);
  const glm::quat end = engine::QuatFromEuler({0, 280, 0});
  EXPECT_NEAR(std::fabs(glm::dot(t->localRotation(), end)), 1.0f, 1e-6f);

  engine::Transform* parent = MakeObject("parent");
  parent->SetEulerAngles({0, 90, 0});
  engine::Transform* child = engine::GameObject::Create("child", parent->transform())->transform();
  Tweens::DORotate(child, {90, 90, 270}, 0.5f);
  h.RunFrames(10);
  EXPECT_NEAR(std::fabs(glm::dot(child->rotation(), engine::QuatFromEuler({90, 90, 270}))), 1.0f, 1e-5f);
}

TEST_F(TweenTest, ValueTweensThroughGetterAndSetter) {
  engine::HeadlessHost h(0.05f);
  float speed = 10;
  int count = 0;
  glm::vec3 offset{0, 0, -6.5f};
  engine::Color tint = engine::Color::white();
  Tweens::To([&] { return speed; }, [&](float v) { speed = v; }, -15, 0.2f).SetEase(Ease::Linear);
  Tweens::To([&] { return count; }, [&](int v) { count = v; }, 10, 0.2f).SetEase(Ease::Linear);
  Tweens::To([&] { return offset.z; }, [&](float z) { offset.z = z; }, -5.5f, 0.2f).SetEase(Ease::Linear);
  Tweens::To([&] { return tint; }, [&](engine::Color c) { tint = c; }, engine::Color::clear(), 0.2f).SetEase(Ease::Linear);
  h.RunFrames(1);
  EXPECT_NEAR(speed, 3.75f, 1e-4f);
  EXPECT_EQ(count, 3);  // 2.5 rounds to the nearest whole number
  EXPECT_NEAR(tint.a, 0.75f, 1e-4f);
  h.RunFrames(3);
  EXPECT_EQ(speed, -15.0f);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(offset.z, -5.5f);
  EXPECT_EQ(tint, engine::Color::clear());
}

struct Runner : engine::MonoBehaviour {
  ENGINE_COMPONENT(Runner, engine::MonoBehaviour)
  float speed = 5;
};

TEST_F(TweenTest, ValueTweenLinkedToItsOwnerStopsWritingWhenTheOwnerGoes) {
  auto* runner = MakeObject()->gameObject()->AddComponent<Runner>();
  int writes = 0;
  Tweens::To([runner] { return runner->speed; },
             [runner, &writes](float v) {
               runner->speed = v;
               ++writes;
             },
             -15, 1)
      .SetTarget(runner);
  host.RunFrames(3);
  engine::DestroyImmediate(runner->gameObject());
  const int before = writes;
  host.RunFrames(100);
  EXPECT_EQ(writes, before);
}

// Stand-ins with the members the interface elements carry.
struct FakeText : engine::MonoBehaviour {
  ENGINE_COMPONENT(FakeText, engine::MonoBehaviour)
  engine::Color color{1, 0.5f, 0.25f, 1};
};
struct FakeImage : engine::MonoBehaviour {
  ENGINE_COMPONENT(FakeImage, engine::MonoBehaviour)
  engine::Color color = engine::Color::white();
  float fillAmount = 0.5f;
};
struct FakeGroup : engine::MonoBehaviour {
  ENGINE_COMPONENT(FakeGroup, engine::MonoBehaviour)
  float alpha = 0;
};

TEST_F(TweenTest, FadesAndFillAmountsOnInterfaceMembers) {
  engine::HeadlessHost h(0.05f);
  auto* go = engine::GameObject::Create("ui");
  auto* text = go->AddComponent<FakeText>();
  auto* image = go->AddComponent<FakeImage>();
  auto* group = go->AddComponent<FakeGroup>();
  Tweens::DOFade(text, 0, 0.2f).SetEase(Ease::Linear);
  Tweens::DOFade(group, 1, 0.2f).SetEase(Ease::Linear);
  Tweens::DOFillAmount(image, 3.0f, 0.2f).SetEase(Ease::Linear);  // more than full shows full
  Tweens::DOColor(image, engine::Color(0, 0, 0, 1), 0.2f).SetEase(Ease::Linear);
  h.RunFrames(2);
  EXPECT_NEAR(text->color.a, 0.5f, 1e-4f);
  EXPECT_EQ(text->color.r, 1.0f);  // only the alpha fades
  EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
  EXPECT_NEAR(image->fillAmount, 0.75f, 1e-4f);
  EXPECT_NEAR(image->color.g, 0.5f, 1e-4f);
  h.RunFrames(2);
  EXPECT_EQ(text->color.a, 0.0f);
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_EQ(image->fillAmount, 1.0f);
  // The fades belong to the element's object: rewinding it restores their starts.
  Tweens::DOFade(group, 0.0f, 1);
  h.RunFrames(5);
  EXPECT_LT(group->alpha, 1.0f);
  EXPECT_EQ(Tweens::Rewind(go), 1);
  EXPECT_EQ(group->alpha, 1.0f);
}

TEST_F(TweenTest, ZeroLengthFadeSetsTheAlphaOnTheNextStep) {
  auto* text = engine::GameObject::Create("text")->AddComponent<FakeText>();
  text->color.a = 0;
  Tweens::DOFade(text, 1, 0);
  host.Step();
  EXPECT_EQ(text->color.a, 1.0f);
}

}  // namespace
