#pragma once
// The press cycle of a button seated in a target's socket: the socket's hand presses it every
// `timer` seconds, and each press applies the button's value to the target and shows a
// floating "+value". A button without a target is never pressed.
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "targets/ButtonCustomize.h"
#include "targets/MoveUpText.h"

namespace Project::Zarnick {

class Gate;
class Hand;
class HexagonObstacle;
class JackpotCube;
class MiddleAreaGate;
class Socket;

class ButtonBulletOnGateSocket : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ButtonBulletOnGateSocket, engine::MonoBehaviour, StartPos, EndPos, timer, _moveUpText,
                   HandClick_ButtonDownMoveTimer)

  engine::Ref<Project::Zarnick::ButtonCustomize> ButtonCustomize;
  engine::Ref<Gate> _parentGate;
  engine::Ref<JackpotCube> _parentJackpotCube;          // kept by ParameterReset
  engine::Ref<HexagonObstacle> _parentHexagonObstacle;  // kept by ParameterReset
  engine::Ref<MiddleAreaGate> _parentMiddleAreaGate;    // kept by ParameterReset
  engine::Ref<Socket> _parentSocket;  // its active hand does the pressing
  float StartPos = 0.0f;              // local z at rest
  float EndPos = 0.0f;                // local z pressed down
  float timer = 0.5f;                 // seconds between presses
  float currentTimer = 0.0f;
  bool ClickButtonAnimIsActive = false;
  engine::Ref<MoveUpText> _moveUpText;  // template
  float HandClick_ButtonDownMoveTimer = 0.0f;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void SetParentGate(Gate* gate, Socket* socket);
  void SetHexagonObstacle(HexagonObstacle* hexagonObstacle, Socket* socket);
  void SetMiddleAreaGate(MiddleAreaGate* middleAreaGate, Socket* socket);
  void SetParentJackpotCube(JackpotCube* jackpotCube, Socket* socket);
  void SocketHandActive();
  void HexagonRotateControl();
  void ButtonClickAnimStart() { ClickButtonAnimIsActive = true; }
  void ButtonClickStop() { ClickButtonAnimIsActive = false; }
  void OnUpdate();
  void GateSocket_BulletButtonClick();
  // A press in a collectable's socket, by that socket's hand and along local y; it feeds the
  // middle gate's slider through its channel.
  void CollectableSocket_BulletButtonClick(Hand* hand, float _startPos, float _endPos);
  void SpawnMoveUpText(float upValue, float scaleMultiplay);
  void ParameterReset();

 private:
  // The floating text of a press whose button may be gone by the time it shows.
  void SpawnMoveUpText(glm::vec3 pos, int value, float upValue, float scaleMultiplay);
  Hand* ActiveHand() const;
  int Value() const;
};

}  // namespace Project::Zarnick
