#pragma once
// A socket of a collectable. It holds the button that claimed it and, while its collectable
// rides the band, lets one of its hands press that button; each press feeds the middle gate's
// slider through a channel.
#include <vector>

#include "engine/Component.h"
#include "player/Hand.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"

namespace Project::Zarnick {

class Collectable;

class CollectableSocket : public engine::MonoBehaviour {
  ENGINE_COMPONENT(CollectableSocket, engine::MonoBehaviour, SocketHandList, Timer, startPos, endPos)

  engine::Ref<Collectable> _collectable;
  std::vector<engine::Ref<Hand>> SocketHandList;  // at least one
  engine::Ref<Hand> ActiveSocketHand;
  float Timer = 0.5f;  // between presses
  float currentTimer = 0.0f;
  bool CollectableSocketClick = false;
  float startPos = 0.25f;  // the seated button's local y at rest
  float endPos = 0.15f;    // and pressed
  // Kept after the button has left: a collectable is never filled twice.
  engine::Ref<Project::Zarnick::ButtonBullet> ButtonBullet;
  engine::Ref<Project::Zarnick::ButtonBulletOnGateSocket> ButtonBulletOnGateSocket;

  static constexpr float kPressStartDelay = 0.15f;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnUpdate();
  void SelectedRandomSocketHand();
  void CollectableSocketHandActive_ButtonClickStart();
  void CollectableSocket_ButtonClickStop();
  void OnLevelDone_AllClickAnimStop();

 private:
  void Press();
};

}  // namespace Project::Zarnick
