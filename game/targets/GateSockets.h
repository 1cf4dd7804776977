#pragma once
// The socket row of a gate (and of the middle area gate): where flying buttons find a free
// socket, the rotating cursor that picks which seated button a flying button strengthens when
// it touches the gate, the row's layout, and the middle gate's reserve sockets.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "player/Socket.h"

namespace Project::Zarnick {

class ButtonBullet;

class GateSockets : public engine::MonoBehaviour {
  ENGINE_COMPONENT(GateSockets, engine::MonoBehaviour, SocketsPosCalculateActive, startPoint, endPoint, Sockets, socketIndex,
                   _isMiddleGate, SecondSocketList)

  bool SocketsPosCalculateActive = true;  // lay the row out when the gate starts
  engine::Ref<engine::Transform> startPoint;  // only the local x of the two ends counts
  engine::Ref<engine::Transform> endPoint;
  std::vector<engine::Ref<Socket>> Sockets;  // row order
  int socketIndex = 0;                       // merge cursor, taken modulo the row's size
  bool _isMiddleGate = false;                // marks the middle gate's row in templates
  std::vector<engine::Ref<Socket>> SecondSocketList;  // reserve sockets, joined one per filled stage

  void Start() override;

  void SocketsPos();
  Socket* GetEmptySocket() const;
  // Like GetEmptySocket, skipping sockets whose object is inactive.
  Socket* GetMiddleGateEmptySocket() const;
  // The socket under the cursor if it holds a button (the cursor then advances), else none.
  Socket* GetMiddleGateOrderSocket();
  void TriggerBullet(ButtonBullet* buttonBullet);
  void AddNewSocket();

 private:
  Socket* CursorSocket() const;
};

}  // namespace Project::Zarnick
