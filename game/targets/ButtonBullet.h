#pragma once
// The shot: a numbered button. At launch it looks ahead once with one box sweep; if a target
// with a free socket lies within its range it claims that socket at once (so no later button
// can take it) and moves into it, otherwise it flies straight along +Z until a contact hands
// it to a target or its range is spent and it goes back to the pool. In the runner's row it
// ignores contacts.
//
// Timing: moves and the flight run on game time; the delayed steps of a move run on real
// time, like every delayed call of the tween facility by default.
#include <cstdint>
#include <utility>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/ButtonCustomize.h"

namespace Project::Zarnick {

class CollectableSocket;
class MiddleAreaGate;
class Socket;

// The launch search's find: a target socket, or a collectable's socket, or neither.
using SocketFind = std::pair<Socket*, CollectableSocket*>;

class ButtonBullet : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ButtonBullet, engine::MonoBehaviour, ButtonBulletOnGateSocket, ButtonBulletCustomize, speed, targetDistance,
                   TrailObj, _collider, RaycastLayerMask, JumpToMiddleGateSpeed, GoToMiddleGateSpeed)

  engine::Ref<Project::Zarnick::ButtonBulletOnGateSocket> ButtonBulletOnGateSocket;
  engine::Ref<ButtonCustomize> ButtonBulletCustomize;
  bool OnPlayerSocket = false;
  float speed = 10.0f;             // flight, units per second
  bool moveForwardActive = false;
  float targetDistance = 0.0f;     // range along world +Z from the launch point, and the search length
  float startZPoint = 0.0f;
  engine::Ref<engine::GameObject> TrailObj;
  bool ButtonPress = false;        // pressed by the runner's hand, not yet launched
  engine::Ref<engine::Collider> _collider;
  engine::LayerMask RaycastLayerMask;
  float JumpToMiddleGateSpeed = 0.5f;
  float GoToMiddleGateSpeed = 0.1f;

  // Speed of the move into a claimed socket, units per second.
  static constexpr float kSocketMoveSpeed = 25.0f;

  void OnEnable() override;
  void OnDisable() override;

  void MoveForwardActive(bool isActive);
  void FrontOfEmptySocketControl();
  // The free socket ahead within range, or none; a nearer object without one hides what is
  // behind it.
  SocketFind SendRaycast();
  SocketFind HitObjGetEmptySocket(engine::GameObject* hitObject);
  void HandleSocket(Socket* socket, CollectableSocket* collectableSocket);
  void HandleSocketCase(Socket* socket);
  void HandleCollectableSocketCase(CollectableSocket* collectableSocket);
  void SetTargetDistanceAndSpeed(float _targetDistance, float targetSpeed);
  void GoToGateSocket(Socket* socket, float _speed);
  void GoToPlayerSocket(Socket* socket);
  // Follows the socket if it moves: the move is in the socket's own space.
  void GoToCollectableSocket(CollectableSocket* collectableSocket, float _speed);
  // Into a free socket of the middle gate, or merged into the button under its cursor.
  // `_speed` is the duration in seconds; `jumpActive` hops instead of sliding.
  void JumpToMiddleGate(MiddleAreaGate* middleAreaGate, float _speed, bool jumpActive);
  void ToPool();
  void FallDown();
  void OnUpdate();

 private:
  // The slot of this button's pose (fixed for the life of its transform): a flight at the
  // root reads and writes the pose record alone, not the transform and its object.
  uint32_t poseSlot_ = 0;
};

}  // namespace Project::Zarnick
