/*
 * Finds a free socket on one face in list order, writes the health label, and merges a flying
 * button's value into a seated one on behalf of the drum, which holds the cursor.
 */
#include "targets/HexObsFace.h"

#include <string>

#include "targets/ButtonBullet.h"
#include "targets/ButtonCustomize.h"
#include "targets/HexagonObstacle.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(HexObsFace)

Socket* HexObsFace::GetEmptySocket() const {
  for (const auto& socket : Sockets)
    if (socket && !socket->buttonBullet) return socket.get();
  return nullptr;
}

void HexObsFace::SetHealtText(int value) {
  if (HealthText) HealthText->text = std::to_string(value);
}

void HexObsFace::IncreaseBulletValue(ButtonBullet* buttonBullet, int socketIndex, HexagonObstacle* _hexagonObstacle) {
  if (!buttonBullet || socketIndex < 0 || socketIndex >= static_cast<int>(Sockets.size())) return;
  Socket* socket = Sockets[static_cast<size_t>(socketIndex)].get();
  if (!socket || !socket->buttonBullet) return;
  ButtonCustomize* seated = socket->buttonBullet->ButtonBulletCustomize;
  ButtonCustomize* flying = buttonBullet->ButtonBulletCustomize;
  if (!seated || !flying) return;
  seated->ButtonValue += flying->ButtonValue;
  seated->SetButtonValueOnText();
  // Reached only after a merge, so the value and the cursor move together. The drum compares the
  // new cursor with the socket count to see when this face is done.
  if (_hexagonObstacle) _hexagonObstacle->SocketIndex += 1;
}

}  // namespace Project::Zarnick
