// Rigid bodies: the fixed step, gravity, force modes, explosion force (direction, falloff,
// upward modifier, spin), the kinematic switch, and landing on solid colliders.
#include "TestScene.h"
#include "engine/physics/Physics.h"

namespace {

// A second of falling: each of the fifty steps adds one more g * dt of speed, so the distance
// is g * dt * dt * (1 + 2 + ... + 50).
constexpr float kFallInASecond = -9.81f * 0.02f * 0.02f * (50.0f * 51.0f / 2.0f);

class PhysicsBody : public enginetest::SceneTest {
 protected:
  engine::Rigidbody* Body(glm::vec3 pos, bool gravity = false, float mass = 1) {
    auto* go = engine::GameObject::Create("body");
    go->transform()->SetPosition(pos);
    go->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    auto* rb = go->AddComponent<engine::Rigidbody>();
    rb->useGravity = gravity;
    rb->mass = mass;
    return rb;
  }
};

TEST_F(PhysicsBody, GravityRunsOnTheFixedStepOfTheScaledClock) {
  auto* rb = Body({0, 0, 0}, true);
  auto* still = Body({5, 0, 0}, false);
  host.RunFrames(60);  // one second: fifty steps of 0.02 s
  EXPECT_NEAR(rb->velocity.y, -9.81f, 1e-3f);
  EXPECT_NEAR(rb->transform()->position().y, kFallInASecond, 1e-3f);
  EXPECT_EQ(still->transform()->position(), glm::vec3(5, 0, 0));
  engine::Time::timeScale = 0;
  const float y = rb->transform()->position().y;
  host.RunFrames(30);
  engine::Time::timeScale = 1;
  EXPECT_EQ(rb->transform()->position().y, y);
}

TEST_F(PhysicsBody, ForceModesChangeVelocityAtTheNextStep) {
  struct Case {
    engine::ForceMode mode;
    float expected;  // velocity after a push of 10 on a body of mass 2
  };
  for (Case c : {Case{engine::ForceMode::Force, 10 / 2.0f * 0.02f}, Case{engine::ForceMode::Acceleration, 10 * 0.02f},
                 Case{engine::ForceMode::Impulse, 10 / 2.0f}, Case{engine::ForceMode::VelocityChange, 10}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    auto* rb = Body({0, 0, 0}, false, 2);
    rb->AddForce({10, 0, 0}, c.mode);
    EXPECT_EQ(rb->velocity, glm::vec3(0));
    host.RunFrames(6);  // several steps: a force acts over one of them only
    EXPECT_NEAR(rb->velocity.x, c.expected, 1e-4f);
  }
}

TEST_F(PhysicsBody, TorqueSpinsAboutItsAxis) {
  auto* rb = Body({0, 0, 0});
  rb->AddTorque({0, 5, 0}, engine::ForceMode::Impulse);
  host.RunFrames(3);
  EXPECT_GT(rb->angularVelocity.y, 0.1f);
  EXPECT_NEAR(rb->angularVelocity.x, 0, 1e-5f);
  EXPECT_NE(rb->transform()->rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(PhysicsBody, ExplosionPushesAwayFromTheLoweredCentreAndFallsOffWithDistance) {
  struct Case {
    glm::vec3 at;
    float radius, upwards;
    glm::vec3 expected;  // velocity after one step, mass 1
  };
  const float F = 100, dt = 0.02f;
  const float d3 = std::sqrt(18.0f) - 0.5f;  // from (0, -3, 0) to the sphere's surface
  const Case cases[] = {
      {{3, 0, 0}, 5, 0, {F * (1 - 2.5f / 5) * dt, 0, 0}},
      {{3, 0, 0}, 0, 0, {F * dt, 0, 0}},  // no radius: no falloff
      {{3, 0, 0}, 2, 0, {0, 0, 0}},       // beyond reach
      {{3, 0, 0}, 5, 3, glm::vec3(1, 1, 0) / std::sqrt(2.0f) * (F * (1 - d3 / 5) * dt)},
      {{0, 0, 0}, 5, 0, {0, F * dt, 0}},  // at the centre: straight up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << " r" << c.radius << " u" << c.upwards);
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    auto* rb = Body(c.at);
    rb->AddExplosionForce(F, {0, 0, 0}, c.radius, c.upwards, engine::ForceMode::Force);
    host.RunFrames(2);  // the first step falls in the second frame
    EXPECT_NEAR(rb->velocity.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(rb->velocity.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(rb->velocity.z, c.expected.z, 1e-3f);
  }
}

TEST_F(PhysicsBody, ExplosionAppliedOffCentreSpinsTheBody) {
  auto* go = engine::GameObject::Create("plank");
  go->transform()->SetPosition({3, 0, 0});
  go->AddComponent<engine::BoxCollider>()->size = {1, 4, 1};
  auto* rb = go->AddComponent<engine::Rigidbody>();
  rb->useGravity = false;
  // Nearest point (2.5, 1.5, 0) lies above the centre of mass; the push runs down and out.
  rb->AddExplosionForce(200, {0, 1.5f, 0}, 10, 0);
  host.RunFrames(3);
  EXPECT_GT(rb->velocity.x, 0);
  EXPECT_LT(rb->velocity.y, 0);
  EXPECT_LT(rb->angularVelocity.z, -0.01f);
}

TEST_F(PhysicsBody, KinematicBodiesFollowTheirTransformAndIgnoreForcesUntilLetGo) {
  auto* rb = Body({0, 0, 0}, true);
  rb->isKinematic = true;
  rb->AddForce({0, 1000, 0}, engine::ForceMode::Impulse);  // ignored
  host.RunFrames(10);
  EXPECT_EQ(rb->transform()->position(), glm::vec3(0, 0, 0));
  rb->transform()->SetPosition({0, 5, 0});
  host.RunFrames(10);
  EXPECT_EQ(rb->transform()->position(), glm::vec3(0, 5, 0));

  // Let go and pushed in the same frame, as a breaking-away piece is.
  rb->isKinematic = false;
  rb->AddForce({0, 0, 3}, engine::ForceMode::VelocityChange);
  host.RunFrames(30);
  EXPECT_LT(rb->transform()->position().y, 4.0f);
  EXPECT_GT(rb->transform()->position().z, 1.0f);
  EXPECT_LT(rb->velocity.y, -2.0f);

  rb->isKinematic = true;
  host.Step();
  const glm::vec3 held = rb->transform()->position();
  host.RunFrames(10);
  EXPECT_EQ(rb->transform()->position(), held);
  EXPECT_EQ(rb->velocity, glm::vec3(0));
}

TEST_F(PhysicsBody, BodiesLandOnSolidCollidersAndFallThroughTriggers) {
  auto* ground = engine::GameObject::Create("ground");
  ground->transform()->SetPosition({0, -1, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {20, 1, 20};  // top at -0.5
  auto* zone = engine::GameObject::Create("zone");
  zone->transform()->SetPosition({0, 2, 0});
  auto* z = zone->AddComponent<engine::BoxCollider>();
  z->size = {20, 0.5f, 20};
  z->isTrigger = true;
  auto* rb = Body({0, 4, 0}, true);
  host.RunSeconds(3);
  EXPECT_NEAR(rb->transform()->position().y, 0.0f, 0.05f);  // resting on the ground
  EXPECT_NEAR(rb->velocity.y, 0.0f, 0.05f);
}

TEST_F(PhysicsBody, SolidCollidersBelowABodyMoveWithItAndDoNotHoldItBack) {
  auto* rb = Body({0, 0, 0}, true);
  auto* child = engine::GameObject::Create("lid", rb->transform());
  child->transform()->SetLocalPosition({0, 0.5f, 0});  // overlaps the body's own sphere
  child->AddComponent<engine::BoxCollider>();
  host.RunFrames(60);
  EXPECT_NEAR(rb->transform()->position().y, kFallInASecond, 1e-3f);  // free fall
  EXPECT_NEAR(child->transform()->position().y, rb->transform()->position().y + 0.5f, 1e-4f);
}

TEST_F(PhysicsBody, ADisabledBodyLeavesTheWorldAndComesBackWhereItsTransformIs) {
  auto* rb = Body({0, 0, 0}, true);
  host.RunFrames(10);
  rb->gameObject()->SetActive(false);
  rb->transform()->SetPosition({0, 50, 0});
  host.RunFrames(10);
  EXPECT_EQ(rb->transform()->position(), glm::vec3(0, 50, 0));
  rb->gameObject()->SetActive(true);
  host.RunFrames(10);
  EXPECT_LT(rb->transform()->position().y, 50.0f);
  EXPECT_GT(rb->transform()->position().y, 49.0f);
}

// A kinematic body that stands still drops out of the solver's work; moved again it must push
// with the speed it moves at, and standing it must push nothing.
TEST_F(PhysicsBody, AKinematicBodyPushesAsItMovesAfterStandingStill) {
  auto* pusherObject = engine::GameObject::Create("pusher");
  pusherObject->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
  auto* pusher = pusherObject->AddComponent<engine::Rigidbody>();
  pusher->isKinematic = true;
  auto* ball = Body({1.0f, 0, 0});  // touching the pusher's face
  host.RunSeconds(3);
  EXPECT_NEAR(ball->transform()->position().x, 1.0f, 1e-4f);
  EXPECT_LT(glm::length(ball->velocity), 1e-3f);

  const float speed = 2.0f, dt = 1.0f / 60.0f;  // the host's frame
  for (int i = 1; i <= 30; ++i) {
    pusherObject->transform()->SetPosition({speed * dt * static_cast<float>(i), 0, 0});
    host.Step();
  }
  EXPECT_GT(ball->transform()->position().x, 1.0f + 0.5f * speed * 30 * dt);
  // Steps of 0.02 s see one or two frames of motion: a step's speed is 1x to 2x the mean.
  EXPECT_GT(ball->velocity.x, 0.5f * speed);
  EXPECT_LT(ball->velocity.x, 2.5f * speed);
}

// Without a dynamic body nothing is stepped through Bullet; a body that joins must still meet
// a moving kinematic one at the speed it moves at, not at the distance it covered meanwhile.
TEST_F(PhysicsBody, AKinematicBodyMovingBeforeAnyDynamicOneJoinsPushesAtItsSpeed) {
  auto* pusherObject = engine::GameObject::Create("pusher");
  pusherObject->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
  pusherObject->AddComponent<engine::Rigidbody>()->isKinematic = true;
  const float speed = 2.0f, dt = 1.0f / 60.0f;
  float x = 0;
  auto move = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      x += speed * dt;
      pusherObject->transform()->SetPosition({x, 0, 0});
      host.Step();
    }
  };
  move(60);
  engine::Rigidbody* ball = Body({x + 1.0f + speed * dt, 0, 0});  // touched within the next frame
  move(10);
  EXPECT_GT(ball->velocity.x, 0.5f * speed);  // as above: 1x to 2x the mean speed
  EXPECT_LT(ball->velocity.x, 2.5f * speed);
  EXPECT_LT(ball->transform()->position().x, x + 1.0f + 0.5f);
}

TEST_F(PhysicsBody, ABodyWhoseColliderShrinksSettlesOnItsNewSize) {
  auto* ground = engine::GameObject::Create("ground");
  ground->transform()->SetPosition({0, -1, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {20, 1, 20};  // top at -0.5
  auto* crate = engine::GameObject::Create("crate");
  crate->transform()->SetPosition({0, 0.5f, 0});
  auto* box = crate->AddComponent<engine::BoxCollider>();
  auto* rb = crate->AddComponent<engine::Rigidbody>();
  host.RunSeconds(2);
  EXPECT_NEAR(rb->transform()->position().y, 0.0f, 0.05f);
  // Shrunk a little every frame, as a scale tween does.
  for (int i = 1; i <= 30; ++i) {
    crate->transform()->SetLocalScale(glm::vec3(1.0f - 0.5f * static_cast<float>(i) / 30.0f));
    host.Step();
  }
  host.RunSeconds(2);
  EXPECT_NEAR(rb->transform()->position().y, -0.25f, 0.05f);
  EXPECT_NEAR(rb->velocity.y, 0.0f, 0.05f);
  box->size = {2, 2, 2};  // grown back to a 1 m cube by its size
  host.RunSeconds(2);
  EXPECT_NEAR(rb->transform()->position().y, 0.0f, 0.05f);
}

}  // namespace
