#pragma once
// The socket row of a gate: where flying buttons find a free socket, and the rotating cursor
// that picks which seated button a full gate's flying button strengthens.
#include <vector>

#include "engine/Component.h"
#include "player/Socket.h"

namespace Project::Zarnick {

class GateSockets : public engine::MonoBehaviour {
  ENGINE_COMPONENT(GateSockets, engine::MonoBehaviour, Sockets)

  std::vector<engine::Ref<Socket>> Sockets;  // row order
  int socketIndex = 0;                       // merge cursor, taken modulo the row's size

  Socket* GetEmptySocket() const;
  // Like GetEmptySocket, skipping sockets whose object is inactive.
  Socket* GetMiddleGateEmptySocket() const;
  // The socket under the cursor if it holds a button (the cursor then advances), else none.
  Socket* GetMiddleGateOrderSocket();
  void TriggerBullet(ButtonBullet* buttonBullet);
};

}  // namespace Project::Zarnick
