// Buttons seated on a target: the hand's press cadence, what each press applies, the stop at
// the end of a level, and the floating value text.
#include "ShootScene.h"
#include "engine/Time.h"

namespace {

using namespace shoottest;

class Seated : public ShootTest {
 protected:
  // A button of `value` seated (and pressing) in the single socket of a gate.
  ButtonBullet* Seat(GateSockets* row, int value) {
    ButtonBullet* b = Loaded({0, 1, row->transform()->position().z - 2.5f}, value);
    b->FrontOfEmptySocketControl();
    return b;
  }
  Gate* GateOf(GateSockets* row) { return row->GetComponent<Gate>(); }
  // Floating texts made so far (active or idle), the template aside.
  std::vector<MoveUpText*> Texts() const {
    std::vector<MoveUpText*> out;
    for (engine::Scene* scene : {&engine::SceneManager::Active(), &engine::SceneManager::Persistent()})
      for (const auto& go : scene->objects())
        if (auto* m = go->GetComponent<MoveUpText>(); m && m != moveUpText) out.push_back(m);
    return out;
  }
};

TEST_F(Seated, PressesStartOnArrivalAndFollowTheTimerWithTheExcessDropped) {
  engine::HeadlessHost h(0.2f);
  engine::Time::maximumDeltaTime = 0.2f;
  GateSockets* row = MakeGate(5.0f, 1);
  Gate* gate = GateOf(row);
  Seat(row, 3);
  // Arrival after 0.1 s; the first press lands 0.05 + 0.1 s later. Later presses start on the
  // first tick at which 0.5 s have gathered: 0.2 s frames make that every 0.6 s.
  std::vector<float> changes;
  float last = gate->Amount;
  for (int i = 0; i < 20; ++i) {
    h.Step();
    if (gate->Amount != last) {
      changes.push_back(engine::Time::time);
      last = gate->Amount;
    }
  }
  // (The first press began inside a tween callback, so its steps run a frame later than
  // those of presses begun on the tick; compare the later ones.)
  ASSERT_GE(changes.size(), 5u);
  for (size_t i = 2; i < changes.size(); ++i) EXPECT_NEAR(changes[i] - changes[i - 1], 0.6f, 1e-3f);
  EXPECT_EQ(gate->Amount, 3.0f * static_cast<float>(changes.size()));
  EXPECT_EQ(gate->AmountText->text, "+" + std::to_string(3 * static_cast<int>(changes.size())));
}

TEST_F(Seated, ANegativeGateTurnsPositiveAndEveryPressShowsItsValue) {
  GateSockets* row = MakeGate(5.0f, 1, 10.0f);
  Gate* gate = GateOf(row);
  gate->gatePositiveOrNegativeType = GatePositiveOrNegative::Negative;
  Seat(row, 3);
  std::vector<std::string> shown;
  for (int i = 0; i < 400 && shown.size() < 6; ++i) {
    host.Step();
    if (shown.empty() || shown.back() != gate->AmountText->text) shown.push_back(gate->AmountText->text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"-10", "-7", "-4", "-1", "+2", "+5"}));  // set-up writes the amount
  EXPECT_EQ(gate->gatePositiveOrNegativeType, GatePositiveOrNegative::Positive);
  // Each press floated a "+3"; the texts are reused from the pool.
  const auto texts = Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_LT(texts.size(), 5u);
  for (MoveUpText* t : texts) EXPECT_EQ(t->TargetText->text, "+3");
}

TEST_F(Seated, WithoutATargetLinkTheButtonIsNeverPressed) {
  GateSockets* row = MakeGate(5.0f, 1);
  row->Sockets[0]->OnGate = false;
  ButtonBullet* b = Seat(row, 3);
  host.RunSeconds(2.0f);
  EXPECT_EQ(row->Sockets[0]->buttonBullet.get(), b);
  EXPECT_FALSE(b->ButtonBulletOnGateSocket->ClickButtonAnimIsActive);
  EXPECT_EQ(GateOf(row)->Amount, 0.0f);
}

TEST_F(Seated, TheLevelsStopEndsTheCadenceButAPressUnderWayStillCounts) {
  GateSockets* row = MakeGate(5.0f, 1);
  Gate* gate = GateOf(row);
  Seat(row, 2);
  host.RunSeconds(0.12f);  // arrived, first press on its way down
  EXPECT_EQ(gate->Amount, 0.0f);
  Signals::GameSignal::OnLevelDone_AllClickAnimStop().Raise();
  host.RunSeconds(2.0f);
  EXPECT_EQ(gate->Amount, 2.0f);
}

TEST_F(Seated, FloatingTextRisesFadesAndGoesBackToThePool) {
  engine::HeadlessHost h(0.05f);
  ButtonBullet* b = Loaded({0, 2, 0}, 4);
  b->ButtonBulletOnGateSocket->SpawnMoveUpText(0.2f, 1.0f);
  ASSERT_EQ(Texts().size(), 1u);
  MoveUpText* text = Texts()[0];
  EXPECT_TRUE(text->gameObject()->activeSelf());
  EXPECT_EQ(text->TargetText->text, "+4");
  const glm::vec3 start = text->transform()->position();
  EXPECT_NEAR(start.y, 2.2f, 1e-5f);
  EXPECT_NEAR(start.z, -0.5f, 1e-5f);
  EXPECT_NEAR(text->transform()->localScale().x, 0.2f, 1e-5f);
  h.RunFrames(8);  // 0.4 s
  EXPECT_NEAR(text->TargetText->color.a, 1.0f, 1e-5f);
  EXPECT_NEAR(text->transform()->localScale().x, 1.0f, 1e-5f);
  h.RunFrames(1);
  EXPECT_LT(text->TargetText->color.a, 1.0f);
  h.RunFrames(1);  // 0.5 s
  EXPECT_NEAR(text->TargetText->color.a, 0.0f, 1e-5f);
  EXPECT_FALSE(text->gameObject()->activeSelf());
  EXPECT_EQ(ManagerPool::IdleCount(moveUpText->gameObject()), 1u);
  EXPECT_NEAR(text->transform()->position().y, start.y + 0.5f, 1e-4f);
}

}  // namespace
