// The runner's rows: the press cadence, values circulating through a row, the socket-power
// gate and the power purchase, the second row at the middle gate; and the sockets' own rules.
#include "ShootScene.h"
#include "engine/Time.h"
#include "flow/GameManager.h"
#include "jackpot/ParticleEntity.h"
#include "player/PlayerData.h"
#include "player/PlayerManager.h"
#include "player/PlayerMovement.h"
#include "targets/ExtensionMethods.h"

namespace {

using namespace shoottest;

// The fixture assembles a runner by hand: a PlayerSpawner with a main row of four sockets and a
// second row that starts empty and switched off. Tests reset the main row, let a frame pass, set
// known values and then act through the row or the spawner. The reset has to come before
// SetValues, which writes into whatever buttons sit in the sockets at that moment.
class Shooting : public ShootTest {
 protected:
  void SetUp() override {
    ShootTest::SetUp();
    auto* runner = GameObject::Create("Player");
    // The object stays inactive while its fields are filled, so that start-up code tied to
    // activation finds the references in place instead of null.
    runner->SetActive(false);
    movement = runner->AddComponent<PlayerMovement>();
    spawner = runner->AddComponent<PlayerSpawner>();
    spawner->PlayerMovement = movement;
    spawner->PlayerSocketButtonBulletValueData = engine::Assets::Get<PlayerSocketButtonBulletValueData>("SocketValues");
    // MakeRow stores the spawner member in the row, so the spawner must exist before either row is
    // made.
    main = MakeRow(runner->transform(), "Main", 4);
    spawner->MainPlayerSocketParent = main;
    second = MakeRow(runner->transform(), "Second", 0);
    second->gameObject()->SetActive(false);
    spawner->SecondPlayerSocketParent = second;
    // Pairs a pointer to each template field with the direction its socket gets. Middle2 has no
    // template of its own, which is why a gate's third socket is a Down one.
    for (auto [field, dir] : {std::pair{&spawner->SpawnableMiddleSocket_Up, SocketDirection::Up},
                              {&spawner->SpawnableMiddleSocket_Middle, SocketDirection::Middle},
                              {&spawner->SpawnableMiddleSocket_Down, SocketDirection::Down}}) {
      auto* holder = Template("SocketTemplate");
      Socket* s = MakeSocket(holder->transform(), glm::vec3(0.0f), dir);
      // Detached from the holder it was built under, the socket stands alone as a template, and
      // switched off it takes no part in the scene itself.
      s->transform()->SetParent(nullptr);
      s->gameObject()->SetActive(false);
      *field = s;
    }
    runner->SetActive(true);
    // One frame passes so that first-frame work of the components is over before a test begins.
    host.Step();
  }

  PlayerSocketParent* MakeRow(engine::Transform* parent, const char* name, int sockets) {
    auto* go = GameObject::Create(name, parent);
    auto* row = go->AddComponent<PlayerSocketParent>();
    row->AudioManager = audio;
    row->PlayerSpawner = spawner;
    row->HandClick_ButtonDownMoveTimer = 0.05f;
    row->Hand = MakeHand(go->transform());
    // Sockets 0 to 3 get Up, Middle, Middle2 and Down; a longer row would start over at Up.
    const SocketDirection dirs[] = {SocketDirection::Up, SocketDirection::Middle, SocketDirection::Middle2,
                                    SocketDirection::Down};
    // Socket 0 is the front one. The others line up behind it in steps of 0.35, so a row of four
    // stands at z 0, -0.35, -0.70 and -1.05.
    for (int i = 0; i < sockets; ++i)
      row->Sockets.push_back(MakeSocket(go->transform(), {0, 0, -0.35f * static_cast<float>(i)}, dirs[i % 4]));
    return row;
  }
  // The list may be shorter than the row but not longer, and each socket it reaches must hold a
  // button, because neither condition is checked here.
  void SetValues(PlayerSocketParent* row, std::vector<int> values) {
    for (size_t i = 0; i < values.size(); ++i) {
      ButtonBullet* b = row->Sockets[i]->buttonBullet;
      b->ButtonBulletCustomize->ButtonValue = values[i];
      // The label does not follow from assigning ButtonValue, so it is refreshed by hand to keep
      // number and text in step.
      b->ButtonBulletCustomize->SetButtonValueOnText();
    }
  }
  // Reads the row front to back. An empty socket yields -1 instead of being left out, so positions
  // in the result still match socket indices.
  std::vector<int> Values(PlayerSocketParent* row) {
    std::vector<int> out;
    for (const auto& s : row->Sockets) out.push_back(s->buttonBullet ? Value(s->buttonBullet) : -1);
    return out;
  }

  PlayerMovement* movement = nullptr;
  PlayerSpawner* spawner = nullptr;
  PlayerSocketParent* main = nullptr;
  PlayerSocketParent* second = nullptr;
};

TEST_F(Shooting, ThePeriodEndsOnTheFirstFrameAtOrAfterItAndStartShootPressesAtOnce) {
  engine::HeadlessHost h(0.2f);
  // The frame cap is set to the frame length, so a whole 0.2 s reaches the game and is not cut to
  // a smaller step.
  engine::Time::maximumDeltaTime = 0.2f;
  spawner->shooterFreq = 0.5f;
  main->PlayerSpawnerReset();
  h.Step();
  // Sounds from the setup are dropped, so the count further down covers presses made from here on.
  engine::Audio::headless()->Clear();
  const float t0 = engine::Time::time;
  spawner->StartShoot();
  // Checked before any frame has run, so the tween can only come from StartShoot itself and not
  // from the period running out.
  EXPECT_TRUE(engine::Tweens::IsTweening(main->Hand.get()));  // pressed at once
  // Each press puts the clock back to zero; 0.2 s frames reach 0.5 s only at 0.6 s.
  std::vector<float> presses;
  for (int i = 0; i < 10; ++i) {  // two seconds
    h.Step();
    // A clock at exactly zero after a frame marks a press in that frame. The immediate press from
    // StartShoot is not recorded, since it happened before the loop.
    if (spawner->runtimeShooterTime == 0.0f) presses.push_back(engine::Time::time - t0);
  }
  // Presses fall at 0.6, 1.2 and 1.8 s; the next would be at 2.4 s, past the two seconds run here.
  // Carrying the 0.1 s overshoot into the next period would give other times.
  ASSERT_EQ(presses.size(), 3u);
  for (size_t i = 0; i < presses.size(); ++i) EXPECT_NEAR(presses[i], 0.6f * static_cast<float>(i + 1), 1e-4f);
  EXPECT_GE(Plays("PressClip").size(), 2u);

  spawner->StopShoot();
  engine::Audio::headless()->Clear();
  // Ten frames are again two seconds, enough for three more presses if the shooter were still
  // running.
  h.RunFrames(10);
  EXPECT_TRUE(Plays("PressClip").empty());
  EXPECT_EQ(spawner->runtimeShooterTime, 0.0f);
}

TEST_F(Shooting, ValuesCirculateThroughARowOfFourAndARowOfOne) {
  main->PlayerSpawnerReset();
  host.Step();
  SetValues(main, {1, 2, 3, 4});
  std::vector<std::vector<int>> seen;
  // Each click moves the values one socket forward and puts the front value at the back: 1, 2, 3,
  // 4 becomes 2, 3, 4, 1. After as many clicks as there are sockets the row is back where it
  // began.
  for (int i = 0; i < 4; ++i) {
    main->HandButtonClick();
    host.RunSeconds(0.5f);
    seen.push_back(Values(main));
  }
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}, {1, 2, 3, 4}}));
  // Nothing may stay behind in the removal list once a press has settled.
  EXPECT_TRUE(main->Remove_buttonBulletList.empty());
  for (const auto& s : main->Sockets) {
    EXPECT_EQ(s->buttonBullet->transform()->parent(), s->transform());
    // The buttons moved between sockets, so each has to end up exactly at its resting place, 0.3
    // above the socket that now owns it.
    EXPECT_NEAR(glm::length(s->buttonBullet->transform()->localPosition() - glm::vec3(0, 0.3f, 0)), 0.0f, 1e-4f);
    EXPECT_TRUE(s->buttonBullet->OnPlayerSocket);
  }

  // One socket: the shot value comes back into socket 0.
  main->Sockets.resize(1);
  main->PlayerSpawnerReset();
  host.Step();
  SetValues(main, {7});
  // The pointer is kept because the socket will refer to another button after the click, and the
  // shot one must still be reachable for the checks.
  ButtonBullet* shot = main->Sockets[0]->buttonBullet;
  main->HandButtonClick();
  host.RunSeconds(0.5f);
  EXPECT_EQ(Values(main), std::vector<int>{7});
  EXPECT_NE(main->Sockets[0]->buttonBullet.get(), shot);  // a new button; the shot one still flies
  EXPECT_TRUE(shot->moveForwardActive);
}

TEST_F(Shooting, AnEmptyFrontSocketEndsThePress) {
  main->PlayerSpawnerReset();
  host.Step();
  // The front socket and its button go back to the pool, and a socket without a button takes the
  // front place, a state the reset alone does not produce.
  main->Sockets[0]->SocketResetAndToPool();
  main->Sockets[0] = MakeSocket(main->transform(), glm::vec3(0.0f));
  main->HandButtonClick();
  host.RunSeconds(0.5f);
  EXPECT_TRUE(main->Remove_buttonBulletList.empty());
  // The other three keep their starting values 1, 2 and 1 in place: with nothing to shoot, the row
  // does not shift and no value is added at the back.
  EXPECT_EQ(Values(main), (std::vector<int>{-1, 1, 2, 1}));
}

TEST_F(Shooting, TheSocketPowerGateRaisesTheLowestUnpressedButton) {
  struct Case {
    std::vector<int> values;
    int pressed;  // index of a button marked pressed, or -1
    int number;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{3, 2, 4, 2}, -1, 5, {3, 2, 4, 5}},   // a tie goes to the later socket
      {{7, 7, 7, 7}, -1, 5, {7, 7, 7, 7}},   // already stronger
      {{1, 6, 6, 6}, 0, 5, {1, 6, 6, 6}},    // the pressed one is skipped; the rest are above 5
      {{2, 3, 1, 4}, -1, 1, {2, 3, 1, 4}},   // not below the number
  };
  for (const Case& c : cases) {
    // Starting from a reset row keeps raised values and the pressed mark of one case out of the
    // next.
    main->PlayerSpawnerReset();
    host.Step();
    SetValues(main, c.values);
    if (c.pressed >= 0) main->Sockets[static_cast<size_t>(c.pressed)]->buttonBullet->ButtonPress = true;
    // The gate's number replaces the lowest value and is not added to it: in the first case the
    // last 2 becomes 5, not 7.
    spawner->PlayerTriggerWithSocketGate(c.number);
    EXPECT_EQ(Values(main), c.expected);
  }
  // The last case leaves the lowest value, 1, at index 2. The row remembers that socket even
  // though the gate did not raise it.
  EXPECT_EQ(main->MinValueSocket.get(), main->Sockets[2].get());
}

TEST_F(Shooting, ThePowerPurchasePaysRaisesAndSavesTheDirectionsValue) {
  auto* gmGo = GameObject::Create("GameManager");
  // The two managers are never activated here; the test needs them as holders of the currency and
  // of the saved upgrade levels.
  gmGo->SetActive(false);
  auto* gm = gmGo->AddComponent<GameManager>();
  gm->gameData = engine::Assets::Get<GameData>("GameData");
  gm->gameData->currency = 100;
  auto* pmGo = GameObject::Create("PlayerManager");
  pmGo->SetActive(false);
  auto* pm = pmGo->AddComponent<PlayerManager>();
  pm->PlayerData = engine::Assets::Get<PlayerData>("PlayerData");
  main->GameManager = gm;
  main->PlayerManager = pm;
  auto* table = engine::Assets::Create<UpgradesConfigData>("PowerTable");
  table->UpgradeDataList = {{1, 10, 2.9f}, {2, 20, 4.5f}};  // level 1 bought: the second row applies
  spawner->PowerConfigData = table;
  auto* values = spawner->PlayerSocketButtonBulletValueData.get();

  main->PlayerSpawnerReset();
  host.Step();
  SetValues(main, {3, 5, 6, 9});
  // The lowest value is the 3 in socket 0, the Up socket, so that button is raised and the same
  // amount is stored under Up. The price of 20 leaves 80 of the 100.
  spawner->PowerButtonClickMethod();
  EXPECT_EQ(gm->gameData->currency, 80);
  EXPECT_EQ(Values(main), (std::vector<int>{4, 5, 6, 9}));  // 4.5 truncated
  EXPECT_EQ(values->GetUpgradeLevel(SocketDirection::Up), 4);
  EXPECT_EQ(pm->PlayerData->GetUpgradeLevel(UpgradeType::Power), 2);

  // Lowest already above the amount: unchanged, but the amount is still saved for it.
  SetValues(main, {8, 9, 6, 7});
  // Power is now at level 2, past the end of the two-row table, so the last row applies again and
  // costs another 20. The lowest value is the 6 in the Middle2 socket, and the 4 does not lower
  // it.
  spawner->PowerButtonClickMethod();
  EXPECT_EQ(Values(main), (std::vector<int>{8, 9, 6, 7}));
  EXPECT_EQ(values->GetUpgradeLevel(SocketDirection::Middle2), 4);
  EXPECT_EQ(gm->gameData->currency, 60);
  // Looks at the file on disk, since the checks above would also pass if the amount had changed in
  // memory alone.
  EXPECT_NE(ReadFile(SaveFile("SocketValueSave")).find('4'), std::string::npos);
}

TEST_F(Shooting, TheMiddleGateAddsOneSocketFewerThanItsNumber) {
  auto* gate = GameObject::Create("MiddleGate");
  gate->transform()->SetPosition({0, 0, 30});
  main->PlayerSpawnerReset();
  host.Step();

  // Speed is forced to zero before each gate so that its return to DefaultStartSpeed can be told
  // apart from never having been stopped.
  movement->speed = 0.0f;
  spawner->SpawnMiddleSocket(1, gate->transform());  // nothing to add: off at once
  EXPECT_FALSE(second->gameObject()->activeSelf());
  EXPECT_EQ(movement->speed, movement->DefaultStartSpeed);
  EXPECT_TRUE(movement->canControl);

  movement->speed = 0.0f;
  movement->canControl = false;
  // Four on the gate means three new sockets, and control comes back after the last one is placed,
  // not when the gate is touched.
  spawner->SpawnMiddleSocket(4, gate->transform());
  EXPECT_TRUE(second->gameObject()->activeSelf());
  host.RunSeconds(0.2f);
  EXPECT_EQ(movement->speed, 0.0f);  // still placing
  host.RunSeconds(1.5f);
  ASSERT_EQ(second->Sockets.size(), 3u);
  // The third direction is Down, while the main row has Middle2 at that index: the second row
  // matches the main one in positions, not in directions.
  const SocketDirection want[] = {SocketDirection::Up, SocketDirection::Middle, SocketDirection::Down};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(second->Sockets[i]->SocketDirection, want[i]);
    EXPECT_EQ(second->Sockets[i]->transform()->parent(), second->transform());
    EXPECT_NEAR(glm::length(second->Sockets[i]->transform()->localPosition() - main->Sockets[i]->transform()->localPosition()),
                0.0f, 1e-4f);
    EXPECT_EQ(Value(second->Sockets[i]->buttonBullet), 1);
  }
  EXPECT_TRUE(second->Hand->gameObject()->activeSelf());
  EXPECT_EQ(movement->speed, movement->DefaultStartSpeed);
  // The main row has moved sideways to make room for the second one.
  EXPECT_NEAR(main->transform()->localPosition().x, 0.325f, 1e-4f);

  // Both rows press now; the reset empties the second row again.
  engine::Audio::headless()->Clear();
  spawner->StartShoot();
  host.RunSeconds(0.1f);
  // One press sound for each row.
  EXPECT_EQ(Plays("PressClip").size(), 2u);
  spawner->StopShoot();
  // Presses under way get time to finish before the reset takes the sockets apart.
  host.RunSeconds(0.5f);
  spawner->PlayerSpawnerReset();
  host.RunSeconds(0.5f);
  EXPECT_TRUE(second->Sockets.empty());
  EXPECT_FALSE(second->gameObject()->activeSelf());
  EXPECT_NEAR(main->transform()->localPosition().x, 0.0f, 1e-4f);
  // These are the starting values again, with the 2 belonging to Middle2.
  EXPECT_EQ(Values(main), (std::vector<int>{1, 1, 2, 1}));
}

// These tests need no runner, so each builds its own sockets on the plain scene.
class Sockets : public ShootTest {};

TEST_F(Sockets, OutOfThePoolASocketIsFixedAgainUnlessItIsOnAHexagon) {
  for (bool onHexagon : {false, true}) {
    auto* tmpl = Template("Breakable");
    auto* s = tmpl->AddComponent<Socket>();
    s->spawnButtonBullet = button;
    s->OnHexagonObstacle = onHexagon;
    s->_collider = tmpl->AddComponent<engine::BoxCollider>();
    s->_rb = tmpl->AddComponent<engine::Rigidbody>();
    // The template's body is deliberately left free, so a kinematic body after spawning shows that
    // the socket set it and did not just inherit it.
    s->_rb->isKinematic = false;
    Socket* live = ManagerPool::Spawn(s);
    live->gameObject()->SetActive(true);
    EXPECT_FALSE(live->_collider->enabled());
    EXPECT_EQ(live->_rb->isKinematic, !onHexagon);
    live->SpawnButtonBulletWithButtonBulletValue(nullptr, 2);
    // The explosion gives the button back to its pool, switches the collider on and frees the
    // body, which is the state the next spawn has to undo.
    live->ExplosionSocket(100.0f, 10.0f);
    EXPECT_FALSE(live->buttonBullet);
    EXPECT_TRUE(live->_collider->enabled());
    EXPECT_FALSE(live->_rb->isKinematic);
    live->SocketResetAndToPool();  // empty now: only the socket goes back
    Socket* again = ManagerPool::Spawn(s);
    // Being the same object, it still carries the changes from the explosion until activation
    // restores its collider and body.
    EXPECT_EQ(again, live);
    again->gameObject()->SetActive(true);
    EXPECT_FALSE(again->_collider->enabled());
    EXPECT_EQ(again->_rb->isKinematic, !onHexagon);
  }
  EXPECT_EQ(ManagerPool::IdleCount(button->gameObject()), 1u);  // the one button, reused
}

TEST_F(Sockets, AGivenBackButtonIsHandedOutOnceEvenWhenGivenBackTwice) {
  auto* holder = GameObject::Create("Holder");
  Socket* a = MakeSocket(holder->transform(), {0, 0, 0});
  Socket* b = MakeSocket(holder->transform(), {1, 0, 0});
  a->SpawnButtonBulletWithButtonBulletValue(nullptr, 1);
  ButtonBullet* shot = a->buttonBullet;
  shot->ToPool();
  shot->ToPool();  // e.g. a contact after the range was spent
  // The second call must not list the button twice, or the two spawns below would share one button
  // and the later value would overwrite the earlier.
  EXPECT_EQ(ManagerPool::IdleCount(button->gameObject()), 1u);
  a->SpawnButtonBulletWithButtonBulletValue(nullptr, 2);
  b->SpawnButtonBulletWithButtonBulletValue(nullptr, 3);
  EXPECT_NE(a->buttonBullet.get(), b->buttonBullet.get());
  EXPECT_EQ(Value(a->buttonBullet), 2);
  EXPECT_EQ(Value(b->buttonBullet), 3);
}

TEST_F(Sockets, RangeAndSpeedAreTakenWhenAButtonIsSpawned) {
  auto* go = GameObject::Create("Spawner");
  auto* ps = go->AddComponent<PlayerSpawner>();
  ps->bulletTargetDistance = 12.0f;
  ps->bulletSpeed = 15.0f;
  auto* holder = GameObject::Create("Holder");
  Socket* a = MakeSocket(holder->transform(), {0, 0, 0});
  Socket* b = MakeSocket(holder->transform(), {1, 0, 0});
  a->SpawnButtonBulletWithButtonBulletValue(ps, 1);
  // Changing the range between the two spawns shows that a button keeps the 12 it was given, while
  // the next one gets 30.
  ps->bulletTargetDistance = 30.0f;
  b->SpawnButtonBulletWithButtonBulletValue(ps, 1);
  EXPECT_EQ(a->buttonBullet->targetDistance, 12.0f);
  EXPECT_EQ(b->buttonBullet->targetDistance, 30.0f);
  EXPECT_EQ(b->buttonBullet->speed, 15.0f);
  EXPECT_EQ(a->_playerSpawner.get(), ps);
}

TEST_F(Sockets, HandsMoveOnTheirAxesAndTheLevelsStopLeavesEmptySocketsAlone) {
  Hand* both = MakeHand(nullptr, true, true);
  // The hand travels from 0.5 to 0.2 on y and z together, and the return brings both back to 0.5.
  both->SocketHandClick();
  host.RunSeconds(0.2f);
  EXPECT_NEAR(both->transform()->localPosition().y, 0.2f, 1e-5f);
  EXPECT_NEAR(both->transform()->localPosition().z, 0.2f, 1e-5f);
  both->SocketHandReturnFirstPos();
  host.RunSeconds(0.1f);
  EXPECT_NEAR(both->transform()->localPosition().y, 0.5f, 1e-5f);
  EXPECT_NEAR(both->transform()->localPosition().z, 0.5f, 1e-5f);

  // The gate's socket has a hand but no button, so the level-done signal reaches a socket with
  // nothing to stop.
  GateSockets* row = MakeGate(5.0f, 1);
  Socket* s = row->Sockets[0];
  EXPECT_TRUE(s->ActiveSocketHand);
  EXPECT_FALSE(s->ActiveSocketHand->gameObject()->activeSelf());  // shown when pressing starts
  Signals::GameSignal::OnLevelDone_AllClickAnimStop().Raise();        // nothing held: nothing to do
  EXPECT_FALSE(s->buttonBullet);
}

TEST_F(Sockets, EffectsGoBackToThePoolAfterTheirTimerEveryTime) {
  auto* tmpl = Template("Puff");
  tmpl->AddComponent<ParticleEntity>()->timer = 0.5f;
  // The second round takes the same pooled effect out again. It must last its full 0.5 s as well,
  // out at 0.4 s and back by 0.6 s, which fails if the timer is not restarted.
  for (int i = 0; i < 2; ++i) {
    ExtensionMethods::SpawnWaveParticle(tmpl, {2, 0, 10});
    host.RunSeconds(0.4f);
    EXPECT_EQ(ManagerPool::IdleCount(tmpl), 0u);
    host.RunSeconds(0.2f);
    EXPECT_EQ(ManagerPool::IdleCount(tmpl), 1u);
  }
}

}  // namespace
