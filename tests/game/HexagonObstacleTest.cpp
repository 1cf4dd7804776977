// The hexagon drum: buttons seat themselves on its faces and their presses wear its health
// down to a single burst with one money drop; full faces turn the drum; flying buttons that
// touch it strengthen seated ones along its face and socket cursors.
#include <cmath>

#include "ShootScene.h"
#include "engine/Time.h"
#include "jackpot/Money.h"
#include "targets/HexObsFace.h"
#include "targets/HexagonObstacle.h"

namespace {

using namespace shoottest;

float Yaw(const engine::Transform* t) {
  const float y = std::fmod(t->eulerAngles().y + 360.0f, 360.0f);
  return y > 359.99f ? 0.0f : y;
}

class Hexagon : public ShootTest {
 protected:
  void SetUp() override {
    ShootTest::SetUp();
    auto* m = Template("Money");
    m->tag = "Money";
    auto* box = m->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    money = m->AddComponent<Money>();
    money->_collider = box;
    particle = Template("Burst");
  }

  // A drum at `z` with six faces of `sockets` sockets; face 0 looks at the runner.
  HexagonObstacle* MakeDrum(float z, int sockets, int health) {
    auto* go = GameObject::Create("Drum");
    go->tag = "HexagonObstacle";
    go->layer = kTargetLayer;
    go->transform()->SetPosition({0, 1, z});
    go->transform()->SetEulerAngles({0, 180, 0});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(2.0f, 1.5f, 2.0f);
    auto* drum = go->AddComponent<HexagonObstacle>();
    drum->_collider = box;
    drum->Health = health;
    drum->MoneyObj = money;
    drum->MoneyValue = 7.0f;
    drum->ExplosionParticle = particle;
    for (int k = 0; k < 6; ++k) {
      auto* faceGo = GameObject::Create("Face" + std::to_string(k), go->transform());
      // Face k looks along its local +Z, which the drum's yaw k * 60 + 180 turns to -Z.
      faceGo->transform()->SetLocalEulerAngles({0, -60.0f * static_cast<float>(k), 0});
      auto* face = faceGo->AddComponent<HexObsFace>();
      face->HealthText = GameObject::Create("Health", faceGo->transform())->AddComponent<engine::Text>();
      for (int i = 0; i < sockets; ++i) {
        Socket* s =
            MakeSocket(faceGo->transform(), {0.5f * static_cast<float>(i) - 0.25f * static_cast<float>(sockets - 1), 0, 1});
        s->OnHexagonObstacle = true;
        s->SocketHandList.push_back(MakeHand(s->transform(), false, true));
        face->Sockets.push_back(s);
      }
      drum->HexFaceList.push_back(face);
    }
    return drum;
  }
  // A button of `value` seated at once (not flown in) in `socket`.
  ButtonBullet* SeatNow(Socket* socket, int value) {
    ButtonBullet* b = Loaded({5, 1, 0}, value);
    socket->buttonBullet = b;
    b->transform()->SetParent(socket->transform(), false);
    b->transform()->SetLocalPosition(glm::vec3(0.0f));
    return b;
  }
  void Fill(HexagonObstacle* drum, int face, int value = 1) {
    for (const auto& s : drum->HexFaceList[static_cast<size_t>(face)]->Sockets) SeatNow(s, value);
  }
  std::vector<Money*> Drops() const {
    std::vector<Money*> out;
    for (const auto& go : engine::SceneManager::Active().objects())
      if (auto* m = go->GetComponent<Money>(); m && m != money) out.push_back(m);
    return out;
  }
  // Pooled copies live in the pool's scene, the level's own objects in the active one.
  size_t Bursts() const {
    size_t n = 0;
    engine::SceneManager::ForEachObject([&](GameObject* go) {
      if (go != particle && go->name.rfind("Burst", 0) == 0) ++n;
    });
    return n;
  }

  Money* money = nullptr;
  GameObject* particle = nullptr;
};

TEST_F(Hexagon, ThreeButtonsOfFourWearTenHealthDownToOneBurstAndOneMoneyDrop) {
  HexagonObstacle* drum = MakeDrum(8.0f, 3, 10);
  host.Step();  // start: every face shows the health
  for (const auto& face : drum->HexFaceList) EXPECT_EQ(face->HealthText->text, "10");

  std::vector<ButtonBullet*> shots;
  for (int i = 0; i < 3; ++i) shots.push_back(Loaded({0.5f * static_cast<float>(i - 1), 1, 0}, 4));
  std::vector<int> healths;
  auto run = [&](int frames) {
    for (int f = 0; f < frames && !drum->explosion; ++f) {
      const int before = drum->Health;
      host.Step();
      if (drum->Health != before) healths.push_back(drum->Health);
    }
  };
  for (ButtonBullet* b : shots) {
    b->FrontOfEmptySocketControl();
    run(6);
  }
  // Each claimed a socket of face 0 at launch.
  for (const auto& s : drum->HexFaceList[0]->Sockets) EXPECT_TRUE(s->buttonBullet);
  run(120);
  EXPECT_EQ(healths, (std::vector<int>{6, 2, -2}));
  EXPECT_TRUE(drum->explosion);
  EXPECT_FALSE(drum->gameObject()->activeSelf());
  EXPECT_FALSE(drum->_collider->enabled());
  for (const auto& face : drum->HexFaceList) {
    EXPECT_EQ(face->HealthText->text, "-2");
    EXPECT_FALSE(face->HealthText->enabled());
  }

  // A press still under way reaches the burst drum: nothing bursts or drops again.
  drum->Damage(4);
  host.RunSeconds(1.0f);
  EXPECT_EQ(Bursts(), 1u);
  const auto drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  Money* m = drops[0];
  EXPECT_TRUE(m->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(m->Amount, 7.0f);
  EXPECT_EQ(m->transform()->parent(), nullptr);
  const glm::vec3 p = m->transform()->position();
  EXPECT_NEAR(p.x, 0.0f, 0.1f + 1e-5f);
  EXPECT_NEAR(p.z, 8.0f, 0.1f + 1e-5f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  EXPECT_TRUE(m->_collider->enabled());  // landed: the runner can take it
}

TEST_F(Hexagon, TurnsToTheFirstFaceWithAFreeSocket) {
  HexagonObstacle* drum = MakeDrum(8.0f, 1, 50);
  Fill(drum, 0);
  Fill(drum, 1);
  drum->FaceIsFullControl();
  host.RunSeconds(0.3f);
  EXPECT_EQ(drum->index, 2);
  EXPECT_NEAR(Yaw(drum->transform()), 300.0f, 1e-2f);

  // A button flown in takes face 2's socket and, seated, turns the drum on to face 3.
  ButtonBullet* b = Loaded({0, 1, 0}, 1);
  b->FrontOfEmptySocketControl();
  EXPECT_EQ(drum->HexFaceList[2]->Sockets[0]->buttonBullet.get(), b);
  EXPECT_EQ(b->ButtonBulletOnGateSocket->_parentHexagonObstacle.get(), drum);
  host.RunSeconds(1.0f);
  EXPECT_EQ(drum->index, 3);
  EXPECT_NEAR(Yaw(drum->transform()), 0.0f, 1e-2f);
  EXPECT_LT(drum->Health, 50);  // and its hand presses it

  // Every face full: the drum stays on the face it shows.
  for (int f = 3; f < 6; ++f) Fill(drum, f);
  drum->FaceIsFullControl();
  host.RunSeconds(0.3f);
  EXPECT_EQ(drum->index, 3);
}

TEST_F(Hexagon, AFlyingButtonOnAFullDrumMergesAlongTheCursorsAndTurnsAfterEachFace) {
  HexagonObstacle* drum = MakeDrum(8.0f, 3, 100);
  Fill(drum, 0, 1);
  for (int f = 2; f < 6; ++f) Fill(drum, f, 1);
  // Face 1 holds buttons in sockets 0 and 1 only.
  SeatNow(drum->HexFaceList[1]->Sockets[0], 1);
  SeatNow(drum->HexFaceList[1]->Sockets[1], 1);
  SeatNow(drum->HexFaceList[1]->Sockets[2], 1);
  auto seatedValue = [&](int face, int socket) {
    return Value(drum->HexFaceList[static_cast<size_t>(face)]->Sockets[static_cast<size_t>(socket)]->buttonBullet);
  };

  // Nothing free: each button flies and touches the drum.
  for (int i = 0; i < 3; ++i) {
    ButtonBullet* b = Loaded({0, 1, 0}, 2);
    b->FrontOfEmptySocketControl();
    EXPECT_TRUE(b->moveForwardActive);
    host.RunSeconds(1.0f);
    EXPECT_TRUE(Idle(b));
    EXPECT_EQ(seatedValue(0, i), 3);
  }
  EXPECT_EQ(drum->BlockIndex, 1);
  EXPECT_EQ(drum->SocketIndex, 0);
  EXPECT_EQ(drum->RotIndex, -4);
  EXPECT_NEAR(Yaw(drum->transform()), 240.0f, 1e-2f);  // face 1 in front
  EXPECT_EQ(Plays("PoolClip").size(), 3u);
  EXPECT_EQ(haptics.medium, 3);
  EXPECT_EQ(drum->Health, 100);  // merges never damage

  // A cursor socket that lost its button takes nothing: the value is lost, the cursors stay.
  Socket* empty = drum->HexFaceList[1]->Sockets[0];
  engine::DestroyImmediate(empty->buttonBullet->gameObject());
  ButtonBullet* lost = Loaded({0, 1, 0}, 5);
  lost->FrontOfEmptySocketControl();
  EXPECT_FALSE(lost->moveForwardActive);  // the emptied socket is free again: it seats there
  host.RunSeconds(1.0f);
  EXPECT_EQ(empty->buttonBullet.get(), lost);

  drum->HexFaceList[1]->Sockets[1]->buttonBullet = nullptr;
  ButtonBullet* flyer = Loaded({0, 1, 0}, 4);
  const int before = Value(lost);
  drum->TriggerWithBullet(flyer);  // cursor on face 1, socket 0: held, merges
  EXPECT_EQ(Value(lost), before + 4);
  EXPECT_EQ(drum->SocketIndex, 1);
  ButtonBullet* next = Loaded({0, 1, 0}, 4);
  drum->TriggerWithBullet(next);  // socket 1 now empty: lost, cursors stay
  EXPECT_TRUE(Idle(next));
  EXPECT_EQ(drum->BlockIndex, 1);
  EXPECT_EQ(drum->SocketIndex, 1);
}

}  // namespace
