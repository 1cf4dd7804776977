// The flying button: the one launch search, claiming a socket before arriving, the move into
// it with its real-time steps, the flight that ends at its range, contacts by tag, and the
// value display.
#include "ShootScene.h"
#include "engine/Time.h"

namespace {

using namespace shoottest;

class Bullet : public ShootTest {};

TEST_F(Bullet, NothingAheadFliesAndIsPooledOnTheFirstTickThatReachesItsRange) {
  engine::HeadlessHost fine(0.125f);  // 8 units/s x 0.125 s: exactly one unit a tick
  engine::Time::maximumDeltaTime = 0.125f;
  ButtonBullet* b = Loaded({0, 1, 0}, 2, 5.0f, 8.0f);
  b->FrontOfEmptySocketControl();
  EXPECT_TRUE(b->moveForwardActive);
  EXPECT_TRUE(b->TrailObj->activeSelf());
  EXPECT_FALSE(b->OnPlayerSocket);
  fine.RunFrames(4);
  EXPECT_FALSE(Idle(b));
  EXPECT_FLOAT_EQ(b->transform()->position().z, 4.0f);
  fine.Step();  // z reaches exactly 5: that counts
  EXPECT_TRUE(Idle(b));
  EXPECT_EQ(ManagerPool::IdleCount(button->gameObject()), 1u);
  // Given back without a reset: the value stays until the next spawn sets it.
  EXPECT_EQ(Value(b), 2);
}

TEST_F(Bullet, TheFirstButtonClaimsTheOnlyFreeSocketAndTheSecondFliesIntoTheGate) {
  GateSockets* gate = MakeGate(10.0f, 1);
  ButtonBullet* first = Loaded({0, 1, 0}, 2);
  ButtonBullet* second = Loaded({0, 1, 0.5f}, 3);
  first->FrontOfEmptySocketControl();
  EXPECT_EQ(gate->Sockets[0]->buttonBullet.get(), first);  // claimed before it arrives
  EXPECT_FALSE(first->_collider->enabled());
  second->FrontOfEmptySocketControl();
  EXPECT_TRUE(second->moveForwardActive);  // that socket no longer counts as free

  host.RunSeconds(1.5f);
  // The flyer touched the gate: merged into the seated button and given back.
  EXPECT_TRUE(Idle(second));
  EXPECT_EQ(gate->Sockets[0]->buttonBullet.get(), first);
  EXPECT_EQ(first->transform()->parent(), gate->Sockets[0]->transform());
  EXPECT_EQ(glm::vec2(first->transform()->localPosition()), glm::vec2(0.0f));  // z moves with the presses
  EXPECT_EQ(Value(first), 5);
  EXPECT_EQ(first->ButtonBulletCustomize->ButtonValueText->text, std::to_string(Value(first)));
  EXPECT_EQ(gate->socketIndex, 1);
}

TEST_F(Bullet, AFullTargetHidesAFreeOneBehindIt) {
  GateSockets* front = MakeGate(5.0f, 1);
  GateSockets* back = MakeGate(10.0f, 1);
  front->Sockets[0]->buttonBullet = Loaded({3, 1, 0}, 1);  // taken
  ButtonBullet* b = Loaded({0, 1, 0}, 2);
  b->FrontOfEmptySocketControl();
  EXPECT_TRUE(b->moveForwardActive);
  EXPECT_FALSE(back->Sockets[0]->buttonBullet);
}

TEST_F(Bullet, ATargetBeyondTheRangeIsNotClaimed) {
  GateSockets* gate = MakeGate(10.0f, 1);
  ButtonBullet* b = Loaded({0, 1, 0}, 2, 6.0f);
  b->FrontOfEmptySocketControl();
  EXPECT_TRUE(b->moveForwardActive);
  EXPECT_FALSE(gate->Sockets[0]->buttonBullet);
  host.RunSeconds(1.0f);
  EXPECT_TRUE(Idle(b));  // spent before it got there
}

TEST_F(Bullet, TheMoveIntoASocketFiveUnitsAwayTurnsAtATenthAndLandsAtEighteenHundredths) {
  engine::HeadlessHost fine(0.01f);
  GateSockets* gate = MakeGate(5.0f, 1);  // its socket sits at (0, 1, 5)
  ButtonBullet* b = Loaded({0, 1, 0}, 2);
  engine::Audio::headless()->Clear();
  const double t0 = engine::Time::unscaledTimeAsDouble;
  b->FrontOfEmptySocketControl();
  EXPECT_TRUE(b->TrailObj->activeSelf());

  auto at = [&](double t) { fine.RunUntil([&] { return engine::Time::unscaledTimeAsDouble - t0 >= t - 1e-6; }, 1000); };
  at(0.09);
  EXPECT_TRUE(b->TrailObj->activeSelf());
  EXPECT_FLOAT_EQ(b->transform()->localScale().x, 1.0f);
  at(0.13);
  EXPECT_FALSE(b->TrailObj->activeSelf());
  EXPECT_LT(b->transform()->localScale().x, 1.0f);  // shrinking towards 0.7 since 0.1
  EXPECT_EQ(haptics.medium, 0);
  at(0.17);
  EXPECT_EQ(haptics.medium, 0);
  EXPECT_TRUE(Plays("JumpClip").empty());
  at(0.19);
  EXPECT_EQ(haptics.medium, 1);
  ASSERT_EQ(Plays("JumpClip").size(), 1u);
  EXPECT_NEAR(Plays("JumpClip")[0] - t0, 0.18, 0.011);
  at(0.25);
  EXPECT_EQ(b->transform()->localPosition(), glm::vec3(0.0f));
  EXPECT_NEAR(b->transform()->localScale().x, 0.7f, 1e-4f);
  const glm::vec3 e = b->transform()->localEulerAngles();
  const glm::vec3 want = engine::EulerFromQuat(engine::QuatFromEuler({90, 90, 270}));
  EXPECT_NEAR(e.x, want.x, 0.05f);
  EXPECT_NEAR(e.y, want.y, 0.05f);
  EXPECT_NEAR(e.z, want.z, 0.05f);
  EXPECT_EQ(b->ButtonBulletOnGateSocket->_parentSocket.get(), gate->Sockets[0].get());
  EXPECT_TRUE(b->ButtonBulletOnGateSocket->ClickButtonAnimIsActive);  // the gate's hand took over
}

TEST_F(Bullet, ContactsByTag) {
  // In the runner's row a button ignores what it touches.
  GateSockets* gate = MakeGate(0.0f, 1);
  auto* holder = GameObject::Create("Holder");
  holder->transform()->SetPosition({0, 1, 0});
  Socket* row = MakeSocket(holder->transform(), glm::vec3(0.0f));
  row->SpawnButtonBulletWithButtonBulletValue(nullptr, 2);
  host.RunFrames(5);
  EXPECT_FALSE(Idle(row->buttonBullet));
  EXPECT_EQ(gate->socketIndex, 0);

  // A collectable takes a flying button and its value is lost.
  auto* collectable = GameObject::Create("Collectable");
  collectable->tag = "Collectable";
  collectable->transform()->SetPosition({4, 1, 3});
  collectable->AddComponent<engine::BoxCollider>()->isTrigger = true;
  ButtonBullet* lost = Loaded({4, 1, 0}, 3);
  engine::Audio::headless()->Clear();
  lost->FrontOfEmptySocketControl();  // not on the search's layers: it flies
  host.RunSeconds(0.5f);
  EXPECT_TRUE(Idle(lost));
  EXPECT_EQ(Value(lost), 0);
  EXPECT_EQ(Plays("PoolClip").size(), 1u);

  // Any other tag lets it fly on.
  auto* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({-4, 1, 3});
  wall->AddComponent<engine::BoxCollider>()->isTrigger = true;
  ButtonBullet* on = Loaded({-4, 1, 0}, 3);
  on->FrontOfEmptySocketControl();
  host.RunSeconds(0.5f);
  EXPECT_FALSE(Idle(on));
  EXPECT_TRUE(on->moveForwardActive);
}

TEST_F(Bullet, AReusedButtonHasItsColliderBackAndDoesNotFly) {
  GateSockets* gate = MakeGate(5.0f, 1);
  ButtonBullet* b = Loaded({0, 1, 0}, 2);
  b->FrontOfEmptySocketControl();  // claims: collider off
  host.RunSeconds(0.5f);
  ButtonBullet* flying = Loaded({3, 1, 0}, 1, 1.0f);
  flying->FrontOfEmptySocketControl();
  host.RunSeconds(0.5f);  // given back at its range, still marked as flying
  gate->Sockets[0]->SocketResetAndToPool();

  auto* holder = GameObject::Create("Holder");
  Socket* s1 = MakeSocket(holder->transform(), {0, 0, 0});
  Socket* s2 = MakeSocket(holder->transform(), {1, 0, 0});
  s1->SpawnButtonBulletWithButtonBulletValue(nullptr, 1);
  s2->SpawnButtonBulletWithButtonBulletValue(nullptr, 1);
  EXPECT_NE(s1->buttonBullet.get(), s2->buttonBullet.get());
  host.RunSeconds(0.5f);
  for (Socket* s : {s1, s2}) {
    ButtonBullet* reused = s->buttonBullet;
    EXPECT_TRUE(reused == b || reused == flying);
    EXPECT_TRUE(reused->_collider->enabled());
    EXPECT_FALSE(reused->moveForwardActive);
    EXPECT_TRUE(reused->OnPlayerSocket);
  }
  EXPECT_EQ(s1->buttonBullet->transform()->localPosition(), glm::vec3(0, 0.3f, 0));
  EXPECT_EQ(s2->buttonBullet->transform()->localPosition(), glm::vec3(0, 0.3f, 0));
}

TEST_F(Bullet, ValueTextAndModel) {
  ButtonCustomize* c = Loaded({0, 1, 0}, 2)->ButtonBulletCustomize;
  auto shown = [&] {
    std::vector<int> out;
    for (const auto& e : c->ButtonColorDatas)
      if (e.ButtonModel->activeSelf()) out.push_back(e.Value);
    return out;
  };
  EXPECT_EQ(c->ButtonValueText->text, "2");
  EXPECT_EQ(shown(), std::vector<int>{2});
  c->ButtonSetValue(1);  // adds
  EXPECT_EQ(c->ButtonValue, 3);
  EXPECT_EQ(shown(), std::vector<int>{3});
  c->ButtonSetValue(3);
  EXPECT_EQ(c->ButtonValueText->text, "6");
  EXPECT_TRUE(shown().empty());  // no model for 6: only the number
}

}  // namespace
