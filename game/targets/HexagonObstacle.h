#pragma once
// A six-sided drum with health. Buttons shot by the runner take the sockets of the face turned
// towards it and are pressed there; every press takes the button's value off the health, which
// every face shows. A full face turns the drum to the next face with room; a flying button that
// touches the drum strengthens a seated one by a cursor over faces and sockets. At zero health
// the drum bursts into an effect and a money pickup.
//
// Face k faces the runner at yaw k * 60 + 180.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "targets/HexObsFace.h"

namespace Project::Zarnick {

class ButtonBullet;
class Money;
class Socket;

class HexagonObstacle : public engine::MonoBehaviour {
  ENGINE_COMPONENT(HexagonObstacle, engine::MonoBehaviour, HexFaceList, _collider, index, BlockIndex, SocketIndex, RotIndex,
                   ExplosionParticle, Health, explosion, MoneyValue, MoneyObj)

  std::vector<engine::Ref<HexObsFace>> HexFaceList;  // turning order
  engine::Ref<engine::Collider> _collider;
  int index = 0;        // face to show
  int BlockIndex = 0;   // face cursor of merges
  int SocketIndex = 0;  // socket cursor within that face
  int RotIndex = 0;
  engine::Ref<engine::GameObject> ExplosionParticle;  // template
  int Health = 10;
  bool explosion = false;
  float MoneyValue = 10.0f;
  engine::Ref<Money> MoneyObj;  // template

  void Start() override;

  Socket* GetEmptySocket() const;
  void Damage(int value);
  void SetHealthText(bool isActive);
  void TriggerWithBullet(ButtonBullet* buttonBullet);
  void FaceIsFullControl();
  void SpawnMoney();
  void Explosion();

  static constexpr float kTurnTime = 0.25f;
};

}  // namespace Project::Zarnick

#include "jackpot/Money.h"
