#pragma once
// One cube of the jackpot row (tagged "JackpotCube"). Flying buttons seat themselves in its
// empty sockets, where its hands press them and every press costs the cube the button's
// value; a button reaching a cube whose sockets are all taken strengthens one of the seated
// buttons instead, in turn. At zero health the cube drops its money, bursts into its
// fragments, throws its sockets off, and is gone two seconds later.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"  // Renderer.h only declares it
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "jackpot/JackpotCubeSmallPiece.h"
#include "jackpot/Money.h"
#include "player/Socket.h"

namespace Project::Zarnick {

class ButtonBullet;

class JackpotCube : public engine::MonoBehaviour {
  ENGINE_COMPONENT(JackpotCube, engine::MonoBehaviour, Index, ColorMat, Health, HealthText, Canvas, Sockets, OnePieceCube,
                   JackpotCubeSmallPieces, ExpForce, RotForce, MoneyObj)

  int Index = 0;                          // stage number in the row
  engine::Ref<engine::Collider> _collider;  // own trigger, fetched at start
  engine::Ref<engine::Material> ColorMat;
  int Health = 10;
  engine::Ref<engine::Text> HealthText;
  engine::Ref<engine::GameObject> Canvas;  // holds the health text
  std::vector<engine::Ref<Socket>> Sockets;
  int socketIndex = 0;                     // turn of the seated buttons for bullets that find no room
  engine::Ref<engine::MeshRenderer> OnePieceCube;
  std::vector<engine::Ref<JackpotCubeSmallPiece>> JackpotCubeSmallPieces;
  float ExpForce = 300.0f;
  float RotForce = 20.0f;
  float MoneyValue = 0.0f;
  engine::Ref<Money> MoneyObj;             // template

  void Start() override;

  Socket* GetEmptySocket() const;
  void TriggerWithBullet(ButtonBullet* buttonBullet);
  void Damage(int value);
  void StopAction();
  void SpawnMoney();
  void JackpotCubeExxplosion();
  void DestroyJackpotCube();
  void SetMat();
  // Stopped by the runner while intact: the run is over here, so no press counts any more.
  bool IsStopped() const { return stopped; }
  bool IsBurst() const { return burst; }

 private:
  bool stopped = false;
  void SetHealtText();
  bool burst = false;  // money and burst happen once, however far below zero the health goes
};

}  // namespace Project::Zarnick
