// The jackpot row: cubes taking buttons into their sockets, merges on full cubes, damage and
// the burst into money, fragments and thrown sockets; the stored best stage and its sign.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <glm/geometric.hpp>

#include "ShootScene.h"
#include "engine/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "flow/GameData.h"
#include "jackpot/HighScoreSign.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"
#include "jackpot/JackpotCubeSmallPiece.h"
#include "jackpot/Money.h"

namespace {

using namespace shoottest;

class JackpotTest : public ShootTest {
 protected:
  void SetUp() override {
    ShootTest::SetUp();
    engine::Random::InitState(3);
    data = engine::Assets::Get<GameData>("GameData");
    money = MakeMoneyTemplate();
    red = engine::Assets::Create<engine::Material>("CubeRed");
  }

  Money* MakeMoneyTemplate() {
    auto* go = Template("Money");
    go->tag = "Money";
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    auto* m = go->AddComponent<Money>();
    m->_collider = box;
    return m;
  }

  // A cube at `z` (tagged, on the target layer) with `sockets` sockets facing the runner, each
  // with a hand and a body that breaks away, and `pieces` hidden fragments.
  JackpotCube* MakeCube(engine::Transform* parent, float z, int index, int health, int sockets = 3, int pieces = 4) {
    auto* go = GameObject::Create("Cube" + std::to_string(index), parent);
    go->SetActive(false);  // wakes once its sockets and fragments are in place
    go->tag = "JackpotCube";
    go->layer = kTargetLayer;
    go->transform()->SetPosition({0, 1, z});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(2.0f);
    auto* cube = go->AddComponent<JackpotCube>();
    cube->Index = index;
    cube->Health = health;
    cube->ColorMat = red;
    cube->MoneyObj = money;
    cube->ExpForce = 300.0f;
    cube->RotForce = 20.0f;
    auto* canvas = GameObject::Create("Canvas", go->transform());
    cube->Canvas = canvas;
    cube->HealthText = GameObject::Create("Health", canvas->transform())->AddComponent<engine::Text>();
    auto* body = GameObject::Create("OnePiece", go->transform());
    cube->OnePieceCube = body->AddComponent<engine::MeshRenderer>();
    for (int i = 0; i < sockets; ++i) {
      Socket* s = MakeSocket(go->transform(), {static_cast<float>(i) - 0.5f * static_cast<float>(sockets - 1), 0, -1.1f});
      s->spawnButtonBullet = nullptr;
      s->OnJackpot = true;
      s->SocketHandList.push_back(MakeHand(s->transform(), false, true));
      auto* socketBox = s->gameObject()->AddComponent<engine::BoxCollider>();
      socketBox->size = glm::vec3(0.4f);
      s->_collider = socketBox;
      s->_rb = s->gameObject()->AddComponent<engine::Rigidbody>();
      cube->Sockets.push_back(s);
    }
    for (int i = 0; i < pieces; ++i) {
      auto* piece = GameObject::Create("Piece" + std::to_string(i), go->transform());
      piece->transform()->SetLocalPosition({i % 2 ? 0.5f : -0.5f, i < 2 ? 0.5f : -0.5f, 0});
      piece->SetActive(false);
      piece->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.8f);
      auto* p = piece->AddComponent<JackpotCubeSmallPiece>();
      p->_rb = piece->AddComponent<engine::Rigidbody>();
      p->_meshRenderer = piece->AddComponent<engine::MeshRenderer>();
      cube->JackpotCubeSmallPieces.push_back(p);
    }
    go->SetActive(true);
    return cube;
  }

  // A row of cubes with Index 0..count-1, 3 units apart from z = 10, and its sign.
  Jackpot* MakeRow(int count, float multiplay = 1.0f) {
    auto* go = GameObject::Create("JackpotRow");
    go->SetActive(false);
    for (int i = 0; i < count; ++i) MakeCube(go->transform(), 10.0f + 3.0f * static_cast<float>(i), i, 10 * (i + 1));
    auto* signGo = GameObject::Create("HighScoreSign", go->transform());
    auto* sign = signGo->AddComponent<HighScoreSign>();
    sign->MultiplayValue = multiplay;
    sign->ScoreText = GameObject::Create("Score", signGo->transform())->AddComponent<engine::Text>();
    sign->BestText = GameObject::Create("Best", signGo->transform())->AddComponent<engine::Text>();
    auto* row = go->AddComponent<Jackpot>();
    row->RowCaption = GameObject::Create("RowCaption", go->transform())->AddComponent<engine::Text>();
    row->GameData = data;
    row->HighScoreSign = sign;
    row->XPos = 2.5f;
    go->SetActive(true);
    return row;
  }

  // A button seated in `socket` as a flying one would leave it, pressing on its own cadence.
  ButtonBullet* Seat(Socket* socket, int value) {
    ButtonBullet* b = Loaded(socket->transform()->position() + glm::vec3(0, 0, -3), value);
    b->HandleSocket(socket, nullptr);
    host.RunFrames(20);  // arrived
    return b;
  }

  // A flying button of `value` that touches `cube` this frame, as the bullet trigger hands it over.
  ButtonBullet* Hit(JackpotCube* cube, int value) {
    ButtonBullet* b = Loaded(cube->transform()->position() + glm::vec3(0, 0, -8), value, 20.0f);
    b->moveForwardActive = false;
    cube->TriggerWithBullet(b);
    return b;
  }

  nlohmann::json Saved() { return nlohmann::json::parse(ReadFile(SaveFile("GameSave"))); }
  static bool Shown(const engine::Component* c) { return c->gameObject()->activeInHierarchy(); }

  GameData* data = nullptr;
  Money* money = nullptr;
  engine::Material* red = nullptr;
};

// ---------------------------------------------------------------- high score

TEST_F(JackpotTest, NoStageYetHidesTheSignAndTheFirstRunStoresTheStageReached) {
  struct Case {
    int reached;
    int stored;
    bool signShown;
  };
  // Stage 0 stays "no best yet": the next level's sign marks no cube the player never reached.
  for (const Case c : {Case{0, 0, false}, Case{1, 1, true}, Case{3, 3, true}}) {
    SCOPED_TRACE(c.reached);
    data->jackpotStageIndex = 0;
    Jackpot* row = MakeRow(5);
    Signals::GameSignal::OnLevelLoadAndCalculateHighScore().Raise();
    EXPECT_FALSE(Shown(row->HighScoreSign));
    // A new player has no best yet, yet the row still says what its numbers are.
    EXPECT_EQ(row->RowCaption->text, "BREAK CUBES: EACH ONE PAYS");
    EXPECT_TRUE(Shown(row->RowCaption));

    JackpotCube* cube = row->JackpotCubes[static_cast<size_t>(c.reached)];
    Signals::GameSignal::OnSetTriggerJackpotHandIndex().Raise(cube->transform(), c.reached);
    EXPECT_EQ(data->jackpotStageIndex, c.stored);
    if (c.stored != 0) {
      EXPECT_EQ(Saved()["jackpotStageIndex"], c.stored);
    }
    EXPECT_EQ(Shown(row->HighScoreSign), c.signShown);
    if (c.signShown) {
      EXPECT_EQ(row->HighScoreSign->ScoreText->text, std::to_string(c.reached + 1) + " M");
      EXPECT_EQ(row->HighScoreSign->BestText->text, "BEST");
      engine::Transform* sign = row->HighScoreSign->transform();
      EXPECT_EQ(sign->position(), glm::vec3(0, 3.5f, cube->transform()->position().z + 1));
      host.RunFrames(20);  // drops onto the road in 0.25 s
      EXPECT_FLOAT_EQ(sign->position().y, -0.5f);
    }
    engine::DestroyImmediate(row->gameObject());
  }
}

TEST_F(JackpotTest, StoredStageMarksItsCubeAtLoadAndOnlyALargerStageIsStored) {
  data->jackpotStageIndex = 2;
  Jackpot* row = MakeRow(6, 2.0f);
  Signals::GameSignal::OnLevelLoadAndCalculateHighScore().Raise();
  engine::Transform* sign = row->HighScoreSign->transform();
  ASSERT_TRUE(Shown(row->HighScoreSign));
  EXPECT_EQ(row->HighScoreSign->ScoreText->text, "6 M");
  EXPECT_EQ(row->HighScoreSign->BestText->text, "BEST");
  EXPECT_EQ(row->RowCaption->text, "BREAK CUBES: EACH ONE PAYS");
  EXPECT_EQ(row->jackpotCube.get(), row->JackpotCubes[2].get());
  EXPECT_EQ(sign->position(), glm::vec3(2.5f, 5, 17));
  host.RunFrames(10);
  EXPECT_FLOAT_EQ(sign->localPosition().y, -0.5f);

  // The same stage again is no new best: nothing is written.
  std::filesystem::remove(SaveFile("GameSave"));
  Signals::GameSignal::OnSetTriggerJackpotHandIndex().Raise(row->JackpotCubes[2]->transform(), 2);
  EXPECT_EQ(data->jackpotStageIndex, 2);
  EXPECT_FALSE(std::filesystem::exists(SaveFile("GameSave")));
  EXPECT_EQ(sign->position().x, 2.5f);

  Signals::GameSignal::OnSetTriggerJackpotHandIndex().Raise(row->JackpotCubes[4]->transform(), 4);
  EXPECT_EQ(Saved()["jackpotStageIndex"], 4);
  EXPECT_EQ(row->HighScoreSign->ScoreText->text, "10 M");
  EXPECT_EQ(sign->position(), glm::vec3(0, 3.5f, 23));
}

TEST_F(JackpotTest, SignTextAndAStoredStageWithoutItsCube) {
  auto* go = GameObject::Create("Sign");
  auto* sign = go->AddComponent<HighScoreSign>();
  sign->ScoreText = go->AddComponent<engine::Text>();
  sign->MultiplayValue = 1.5f;
  sign->SetScoreText(3);
  EXPECT_EQ(sign->ScoreText->text, "4.5 M");

  // A shorter row than the stage reached on another level: no cube to mark, no sign.
  data->jackpotStageIndex = 7;
  Jackpot* row = MakeRow(3);
  Signals::GameSignal::OnLevelLoadAndCalculateHighScore().Raise();
  EXPECT_FALSE(Shown(row->HighScoreSign));
  EXPECT_EQ(row->currentHighScoreIndex, 7);
}

// ---------------------------------------------------------------- cubes

TEST_F(JackpotTest, CubeStartShowsHealthAndColoursEveryPart) {
  JackpotCube* cube = MakeCube(nullptr, 10, 0, 12);
  host.Step();
  EXPECT_EQ(cube->HealthText->text, "12");
  EXPECT_EQ(cube->OnePieceCube->sharedMaterial(), red);
  for (const auto& piece : cube->JackpotCubeSmallPieces) EXPECT_EQ(piece->_meshRenderer->sharedMaterial(), red);
  EXPECT_EQ(cube->_collider.get(), cube->GetComponent<engine::Collider>());
}

TEST_F(JackpotTest, LaunchedButtonsSeatInTheFreeSocketsAndTheirPressesDamageTheCube) {
  JackpotCube* cube = MakeCube(nullptr, 10, 0, 100, 2);
  host.Step();
  ButtonBullet* first = Loaded({-0.5f, 1, 2}, 3);
  first->FrontOfEmptySocketControl();
  EXPECT_EQ(cube->Sockets[0]->buttonBullet.get(), first) << "claimed at launch";
  EXPECT_EQ(cube->GetEmptySocket(), cube->Sockets[1].get());
  ButtonBullet* second = Loaded({0.5f, 1, 2}, 3);
  second->FrontOfEmptySocketControl();
  EXPECT_EQ(cube->Sockets[1]->buttonBullet.get(), second);
  EXPECT_EQ(cube->GetEmptySocket(), nullptr);

  // Both arrive well within half a second and press at once, then every 0.5 s.
  host.RunFrames(30);
  EXPECT_LT(cube->Health, 100);
  const int early = cube->Health;
  host.RunFrames(70);
  EXPECT_EQ((100 - cube->Health) % 3, 0) << "each press takes the button's value";
  EXPECT_GE(early - cube->Health, 12) << "at least two more presses of each";
  EXPECT_EQ(cube->HealthText->text, std::to_string(cube->Health));

  // The runner reaching the cube stops the presses (the one under way still lands).
  cube->StopAction();
  EXPECT_FALSE(cube->_collider->enabled());
  host.RunFrames(20);
  const int stopped = cube->Health;
  host.RunFrames(90);
  EXPECT_EQ(cube->Health, stopped);
}

TEST_F(JackpotTest, BulletsOnAFullCubeRaiseTheSeatedButtonsInTurnAndNeverDamageIt) {
  JackpotCube* cube = MakeCube(nullptr, 10, 0, 1000);
  host.Step();
  std::vector<ButtonBullet*> seated;
  for (int i = 0; i < 3; ++i) seated.push_back(Seat(cube->Sockets[static_cast<size_t>(i)], 1));
  cube->StopAction();  // no presses: only the hits count
  host.RunFrames(30);
  const int health = cube->Health;
  const int hapticsBefore = haptics.medium;

  // A flying button really touching the full cube is handed to it by its trigger.
  ButtonBullet* flying = Loaded({0, 1, 4}, 5);
  cube->_collider->SetEnabled(true);
  flying->FrontOfEmptySocketControl();
  EXPECT_TRUE(flying->moveForwardActive) << "no free socket: it flies";
  host.RunFrames(60);
  EXPECT_TRUE(Idle(flying));
  Hit(cube, 2);
  Hit(cube, 7);
  Hit(cube, 4);

  EXPECT_EQ(Value(seated[0]), 1 + 5 + 4);
  EXPECT_EQ(Value(seated[1]), 1 + 2);
  EXPECT_EQ(Value(seated[2]), 1 + 7);
  EXPECT_EQ(seated[0]->ButtonBulletCustomize->ButtonValueText->text, "10");
  EXPECT_EQ(cube->socketIndex, 4);
  EXPECT_EQ(cube->Health, health);
  EXPECT_EQ(haptics.medium - hapticsBefore, 4);
  EXPECT_GE(Plays("PoolClip").size(), 4u);
}

TEST_F(JackpotTest, DamagePastZeroShowsTheNegativeHealthAndPaysItsMoneyOnce) {
  struct Case {
    int index;
    float money;
  };
  for (const Case c : {Case{0, 10}, Case{4, 50}, Case{9, 100}}) {
    SCOPED_TRACE(c.index);
    JackpotCube* cube = MakeCube(nullptr, 10, c.index, 10);
    host.Step();
    cube->Damage(15);
    EXPECT_EQ(cube->HealthText->text, "-5");
    EXPECT_FALSE(cube->Canvas->activeSelf());
    EXPECT_FALSE(cube->_collider->enabled());
    EXPECT_FLOAT_EQ(cube->MoneyValue, c.money);

    // A second hit in the same physics step must not pay again.
    cube->Damage(3);
    EXPECT_EQ(cube->HealthText->text, "-8");
    auto pickups = engine::FindObjectsOfType<Money>();
    ASSERT_EQ(pickups.size(), 1u);
    Money* m = pickups[0];
    EXPECT_FLOAT_EQ(m->Amount, c.money) << "no income factor without a game manager";
    EXPECT_FALSE(m->_collider->enabled());
    host.RunFrames(40);  // lands beside the cube and can be collected
    EXPECT_TRUE(m->_collider->enabled());
    EXPECT_NEAR(m->transform()->position().y, 0.0f, 1e-4f);
    EXPECT_NEAR(m->transform()->position().x, 0.0f, 0.1f + 1e-4f);
    EXPECT_NEAR(m->transform()->position().z, 10.0f, 0.1f + 1e-4f);
    engine::DestroyImmediate(m->gameObject());
    engine::DestroyImmediate(cube->gameObject());
  }
}

// The press that breaks the cube gives its own button back to the pool; its floating text
// still shows the pressed value, where the button was pressed.
TEST_F(JackpotTest, ThePressThatBreaksTheCubeShowsThePressedValue) {
  JackpotCube* cube = MakeCube(nullptr, 10, 0, 4, 1);
  host.Step();
  ButtonBullet* seated = Seat(cube->Sockets[0], 5);
  ASSERT_LE(cube->Health, 0) << "the first press broke it";
  EXPECT_TRUE(Idle(seated));
  std::vector<MoveUpText*> texts;
  for (MoveUpText* t : engine::FindObjectsOfType<MoveUpText>())
    if (t != moveUpText) texts.push_back(t);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->TargetText->text, "+5");
  EXPECT_NEAR(texts[0]->transform()->position().z, cube->transform()->position().z - 1.1f - 0.5f, 0.3f)
      << "at the cube's socket, not where the pool keeps the button";
  const glm::vec3 pooledAt = seated->transform()->localPosition();
  host.RunFrames(30);
  EXPECT_EQ(seated->transform()->localPosition(), pooledAt) << "no return move on a pooled button";
}

TEST_F(JackpotTest, ABrokenCubeThrowsEverySocketAndFragmentAndIsGoneAfterTwoSeconds) {
  JackpotCube* cube = MakeCube(nullptr, 10, 2, 6);
  host.Step();
  ButtonBullet* seated = Seat(cube->Sockets[1], 1);
  seated->ButtonBulletOnGateSocket->ClickButtonAnimIsActive = false;  // only the hit below breaks it
  std::vector<engine::Ref<Socket>> sockets(cube->Sockets.begin(), cube->Sockets.end());
  std::vector<glm::vec3> start;
  for (const auto& p : cube->JackpotCubeSmallPieces) start.push_back(p->transform()->position());

  Hit(cube, 6);  // straight into the empty slot 0: the cube breaks with two sockets still empty
  EXPECT_TRUE(Idle(seated)) << "the seated button goes back to the pool";
  EXPECT_FALSE(cube->OnePieceCube->gameObject()->activeSelf());
  for (const auto& s : sockets) {
    EXPECT_FALSE(s->buttonBullet);
    EXPECT_FALSE(s->_rb->isKinematic);
    EXPECT_TRUE(s->_collider->enabled());
    EXPECT_FALSE(s->ActiveSocketHand->gameObject()->activeSelf());
  }
  for (const auto& p : cube->JackpotCubeSmallPieces) EXPECT_TRUE(p->gameObject()->activeSelf());

  host.RunFrames(2);  // one physics step: thrown upwards, against gravity
  for (const auto& p : cube->JackpotCubeSmallPieces) EXPECT_GT(p->_rb->velocity.y, 0.5f) << p->gameObject()->name;
  for (const auto& s : sockets) EXPECT_GT(s->_rb->velocity.y, 0.5f) << s->gameObject()->name;
  std::vector<float> farthest(start.size(), 0.0f);
  for (int f = 0; f < 28; ++f) {  // to 0.5 s: flying
    host.Step();
    for (size_t i = 0; i < start.size(); ++i)
      farthest[i] = std::max(farthest[i], glm::distance(cube->JackpotCubeSmallPieces[i]->transform()->position(), start[i]));
  }
  for (size_t i = 0; i < start.size(); ++i) EXPECT_GT(farthest[i], 0.2f) << i;

  host.RunFrames(45);  // 1.25 s: shrinking
  EXPECT_TRUE(cube->Sockets.empty());
  const float scale = cube->JackpotCubeSmallPieces[0]->transform()->localScale().x;
  EXPECT_GT(scale, 0.0f);
  EXPECT_LT(scale, 1.0f);
  EXPECT_TRUE(cube->gameObject()->activeSelf());

  host.RunFrames(40);  // 1.92 s
  EXPECT_TRUE(cube->gameObject()->activeSelf());
  host.RunFrames(10);  // 2.08 s
  EXPECT_FALSE(cube->gameObject()->activeSelf());
  for (const auto& p : cube->JackpotCubeSmallPieces) EXPECT_FALSE(p->gameObject()->activeSelf());
  host.RunFrames(2);
  for (const auto& s : sockets) EXPECT_FALSE(s) << "sockets not made by the pool are destroyed";
}

}  // namespace
