// The stage slider of socket-power gates and of the middle area gate, the middle area gate's
// listening and closing, and its socket layouts by count.
#include <vector>

#include "GameTestScene.h"
#include "GateRig.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "targets/MiddleAreaGate.h"
#include "targets/MiddleAreaGateSocketPlanner.h"

namespace {

using namespace Project::Zarnick;
using gametest::SliderRig;

// The pointers below are filled by MakeMiddleGate. Tests that build their own slider or planner
// leave them null.
class Slider : public gametest::GameTest {
 protected:
  // Fill and stage changes run over time, so tweens may still be running when a test ends. They
  // are killed before the base class tears down the rest, so that none goes on working on this
  // test's objects.
  void TearDown() override {
    engine::Tweens::KillAll();
    GameTest::TearDown();
  }
  // A middle area gate with two row sockets and one reserve socket.
  void MakeMiddleGate(std::vector<NumberPowerSliderData> stages) {
    gateGo = engine::GameObject::Create("MiddleAreaGate");
    gateGo->tag = "MiddleAreaGate";
    collider = gateGo->AddComponent<engine::BoxCollider>();
    collider->isTrigger = true;
    middle = gateGo->AddComponent<MiddleAreaGate>();
    row = gateGo->AddComponent<GateSockets>();
    // The layout is switched off because this row is given no start and end points to lay its
    // sockets between.
    row->SocketsPosCalculateActive = false;
    canvas = gametest::Child(gateGo, "Canvas");
    rig = gametest::MakeSlider(canvas, gametest::MakeStages("MiddleStages", std::move(stages)));
    // This link is what lets a filled stage add a socket to the row. The socket-power test leaves
    // it unset and gets none.
    rig.slider->_middleAreaGate = middle;
    sockets = gametest::Child(gateGo, "Sockets");
    for (int i = 0; i < 2; ++i) row->Sockets.push_back(gametest::MakeSocket(sockets, "Socket"));
    // Starts inactive and outside the row, so both its activation and its move into Sockets can be
    // checked.
    reserve = gametest::MakeSocket(sockets, "Reserve", false);
    row->SecondSocketList = {reserve};
    auto* look = gametest::Child(gateGo, "Look")->AddComponent<engine::MeshRenderer>();
    look->SetSharedMaterial(gametest::NewMaterial("Middle"));
    middle->GateSlider = rig.slider;
    middle->GateSockets = row;
    middle->_collider = collider;
    middle->Canvas = canvas;
    middle->GateMeshRenderer = look;
    middle->Sockets = sockets;
    // Runs the start-up once the wiring is complete; the texts of the first stage appear here.
    host.Step();
  }
  void Press(int v) { rig.slider->SliderIncrease(v); }

  engine::GameObject* gateGo = nullptr;
  engine::GameObject* canvas = nullptr;
  engine::GameObject* sockets = nullptr;
  engine::BoxCollider* collider = nullptr;
  MiddleAreaGate* middle = nullptr;
  GateSockets* row = nullptr;
  Socket* reserve = nullptr;
  SliderRig rig;
};

// The first number is the stage's target minus one: target 2 shows 1, and target 3 shows 2 after
// the change. Filling a stage also moves one reserve socket into the row.
TEST_F(Slider, MiddleGateStagesFillAndAddReserveSockets) {
  MakeMiddleGate({{2, 10.0f}, {3, 15.0f}});
  EXPECT_EQ(rig.first->text, "1");
  EXPECT_EQ(rig.target->text, "2");
  EXPECT_EQ(rig.amount->text, "0/10");
  EXPECT_EQ(rig.slider->GetFirstNumber(), 1);

  // The text changes at once, while the fill image takes a moment to reach 4 / 10 = 0.4.
  Press(4);
  EXPECT_EQ(rig.amount->text, "4/10");
  host.RunSeconds(0.2f);
  EXPECT_NEAR(rig.fill->fillAmount, 0.4f, 1e-5f);
  Press(4);
  EXPECT_EQ(rig.amount->text, "8/10");
  // 8 + 4 passes the 10 needed. The text shows the real sum, 12, and the slider counts as full
  // until the next stage opens.
  Press(4);
  EXPECT_EQ(rig.amount->text, "12/10");
  EXPECT_TRUE(rig.slider->isFull);
  Press(5);  // lost while the full stage shows
  EXPECT_EQ(rig.amount->text, "12/10");
  // Being full does not advance anything yet: the number and the row change only after a short
  // delay.
  EXPECT_EQ(rig.slider->GetFirstNumber(), 1);
  EXPECT_EQ(row->Sockets.size(), 2u);

  // Long enough for the delayed change to the second stage, but not for the fill image to run back
  // to empty, which is checked further down.
  host.RunSeconds(0.12f);
  EXPECT_EQ(rig.first->text, "2");
  EXPECT_EQ(rig.target->text, "3");
  EXPECT_EQ(rig.amount->text, "0/15");  // the excess is not carried over
  EXPECT_FALSE(rig.slider->isFull);
  EXPECT_EQ(rig.slider->index, 1);
  EXPECT_EQ(rig.slider->GetFirstNumber(), 2);
  ASSERT_EQ(row->Sockets.size(), 3u);
  EXPECT_EQ(row->Sockets.back().get(), reserve);
  EXPECT_TRUE(reserve->gameObject()->activeSelf());
  host.RunSeconds(0.2f);
  EXPECT_EQ(rig.fill->fillAmount, 0.0f);
}

// With a single stage there is nothing to advance to, so the index stays 0 and the slider stays
// full for good.
TEST_F(Slider, LastStageStaysFullAndIgnoresLaterValues) {
  MakeMiddleGate({{2, 5.0f}});
  Press(6);
  host.RunSeconds(0.2f);
  EXPECT_TRUE(rig.slider->isFull);
  EXPECT_EQ(rig.slider->index, 0);
  EXPECT_EQ(rig.slider->GetFirstNumber(), 1);
  EXPECT_EQ(rig.amount->text, "6/5");
  // 6 / 5 would be 1.2, but the fill stops at 1 while the text keeps the true count.
  EXPECT_EQ(rig.fill->fillAmount, 1.0f);
  EXPECT_EQ(row->Sockets.size(), 3u);  // the filled stage still brought its socket
  Press(3);
  host.RunSeconds(0.2f);
  EXPECT_EQ(rig.amount->text, "6/5");
  EXPECT_EQ(row->Sockets.size(), 3u);
}

// A press of zero adds nothing, yet it rewrites the display from the stored total of 4.
TEST_F(Slider, PressOfZeroRefreshesTextAndFill) {
  MakeMiddleGate({{2, 10.0f}, {3, 15.0f}});
  Press(4);
  host.RunSeconds(0.2f);
  // Spoils the fill and the text by hand, so that only a real refresh can bring back 0.4 and
  // "4/10".
  rig.fill->fillAmount = 1.0f;
  rig.amount->text = "";
  Press(0);
  EXPECT_EQ(rig.amount->text, "4/10");
  host.RunSeconds(0.2f);
  EXPECT_NEAR(rig.fill->fillAmount, 0.4f, 1e-5f);
}

// The targets 2 and 5 are not consecutive, which shows that the number is target minus one (1,
// then 4) and not the previous target. The model button carries the same number.
TEST_F(Slider, SocketPowerSliderAdvancesItsButtonModelButAddsNoSocket) {
  auto* owner = engine::GameObject::Create("PowerGate");
  SliderRig power = gametest::MakeSlider(owner, gametest::MakeStages("PowerStages", {{2, 4.0f}, {5, 8.0f}}));
  ButtonBullet* model = gametest::MakeButton(0, owner->transform());
  power.slider->_buttonModelCustomize = model->ButtonBulletCustomize;
  power.slider->SliderPanelIsActive(true);
  EXPECT_EQ(model->ButtonBulletCustomize->ButtonValue, 1);
  // Exactly the needed amount fills the stage; it does not have to be exceeded.
  power.slider->SliderIncrease(4);
  host.RunSeconds(0.2f);
  EXPECT_EQ(power.slider->GetFirstNumber(), 4);
  EXPECT_EQ(model->ButtonBulletCustomize->ButtonValue, 4);
  EXPECT_EQ(power.first->text, "4");
  EXPECT_EQ(power.target->text, "5");
  EXPECT_EQ(power.amount->text, "0/8");

  // Sets the model's value directly, without regard to the stage's number.
  power.slider->ButtonModelValueUpdate(9);
  EXPECT_EQ(model->ButtonBulletCustomize->ButtonValue, 9);
  power.slider->SliderPanelIsActive(false);
  EXPECT_FALSE(power.panel->activeSelf());
}

// The gate adds to its slider through the signal, not through a direct call, so whether it is
// listening decides what counts.
TEST_F(Slider, MiddleGateListensWhileEnabledAndCloses) {
  MakeMiddleGate({{2, 10.0f}, {3, 15.0f}});
  Signals::GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().Raise(3);
  EXPECT_EQ(rig.amount->text, "3/10");

  // Only the collider goes off. The listener stays, so the next 2 still lift the count from 3 to
  // 5.
  middle->ColliderDeactive();
  EXPECT_FALSE(collider->enabled());
  // Still collecting after the runner arrived.
  Signals::GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().Raise(2);
  EXPECT_EQ(rig.amount->text, "5/10");

  // Closing hides the canvas and the sockets and sets the look to 0.
  middle->CloseGate();
  EXPECT_FALSE(canvas->activeSelf());
  EXPECT_FALSE(sockets->activeSelf());
  EXPECT_EQ(middle->GateMeshRenderer->material()->GetFloat("_Float1"), 0.0f);

  // Disabling the component ends the listening, so the 4 raised next is lost and the count stays
  // at 5.
  middle->SetEnabled(false);
  Signals::GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().Raise(4);
  EXPECT_EQ(rig.amount->text, "5/10");
}

// Two layouts share the count 3 and both stay on. All four start active, so the ones for 2 and 4
// must have been switched off by the planner.
TEST_F(Slider, PlannerShowsTheLayoutOfOneCount) {
  auto* go = engine::GameObject::Create("Planner");
  auto* planner = go->AddComponent<MiddleAreaGateSocketPlanner>();
  std::vector<engine::GameObject*> layouts;
  for (int count : {2, 3, 3, 4}) {
    layouts.push_back(gametest::Child(go, "Per"));
    planner->AllSockets.push_back({count, layouts.back()});
  }
  planner->GameStartActiveSocketPlan(3);
  EXPECT_EQ(
      (std::vector<bool>{layouts[0]->activeSelf(), layouts[1]->activeSelf(), layouts[2]->activeSelf(), layouts[3]->activeSelf()}),
      (std::vector<bool>{false, true, true, false}));
}

}  // namespace
