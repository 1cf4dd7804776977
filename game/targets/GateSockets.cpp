/*
 * Keeps a row of sockets and spreads incoming button values over the buttons seated in it.
 * CursorSocket turns socketIndex into a row position, and both TriggerBullet and
 * GetMiddleGateOrderSocket use it, so they share one rotation. The cursor waits at an empty socket
 * and moves on only after a seated button has been returned or strengthened.
 */
#include "targets/GateSockets.h"

#include "ManagerPool.h"
#include "engine/GameObject.h"
#include "flow/Signals.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonCustomize.h"
#include "targets/Gate.h"
#include "ui/AudioManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GateSockets)

void GateSockets::Start() {
  if (SocketsPosCalculateActive) SocketsPos();
}

void GateSockets::SocketsPos() {
  const size_t n = Sockets.size();
  if (n == 0 || !startPoint || !endPoint) return;
  const float s = startPoint->localPosition().x;
  const float e = endPoint->localPosition().x;
  // Three or more span the row end to end; one sits in the middle, two at the thirds.
  const bool spanEnds = n >= 3;
  // Between x = 0 and x = 6, four sockets get a step of 2 and stand at 0, 2, 4 and 6; two stand at
  // 2 and 4; one stands at 3.
  const float step = spanEnds ? (e - s) / static_cast<float>(n - 1) : (e - s) / static_cast<float>(n + 1);
  for (size_t i = 0; i < n; ++i) {
    if (!Sockets[i]) continue;
    const float k = static_cast<float>(spanEnds ? i : i + 1);
    Sockets[i]->transform()->SetLocalPosition(glm::vec3(s + k * step, 0.0f, 0.0f));
  }
}

Socket* GateSockets::GetEmptySocket() const {
  for (const auto& s : Sockets)
    if (s && !s->buttonBullet) return s.get();
  return nullptr;
}

Socket* GateSockets::GetMiddleGateEmptySocket() const {
  for (const auto& s : Sockets)
    if (s && !s->buttonBullet && s->gameObject()->activeSelf()) return s.get();
  return nullptr;
}

Socket* GateSockets::CursorSocket() const {
  if (Sockets.empty()) return nullptr;
  const int n = static_cast<int>(Sockets.size());
  // The second modulo brings a negative index into range: with four sockets, 5 gives 1 and -1
  // gives 3.
  return Sockets[static_cast<size_t>(((socketIndex % n) + n) % n)].get();
}

Socket* GateSockets::GetMiddleGateOrderSocket() {
  Socket* s = CursorSocket();
  if (!s || !s->buttonBullet) return nullptr;
  ++socketIndex;
  return s;
}

void GateSockets::TriggerBullet(ButtonBullet* buttonBullet) {
  if (!buttonBullet) return;
  if (AudioManager::Instance) AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonBulletToPool);
  Signals::HapticSignals::OnMediumHaptic().Raise();
  if (Gate* gate = GetComponent<Gate>()) gate->GateAmountScaleAnim();
  // Strengthen the seated button under the cursor; on an empty socket the value is lost and
  // the cursor stays.
  Socket* s = CursorSocket();
  ButtonBullet* seated = s ? s->buttonBullet.get() : nullptr;
  if (seated && seated->ButtonBulletCustomize && buttonBullet->ButtonBulletCustomize) {
    seated->ButtonBulletCustomize->ButtonValue += buttonBullet->ButtonBulletCustomize->ButtonValue;
    seated->ButtonBulletCustomize->SetButtonValueOnText();
    ++socketIndex;
  }
  Stellkit::ManagerPool::Pool(buttonBullet->gameObject(), true);
}

void GateSockets::AddNewSocket() {
  if (SecondSocketList.empty()) return;
  engine::Ref<Socket> socket = SecondSocketList.front();
  // Taken off the list before the null test, so an empty entry cannot block the sockets behind it.
  SecondSocketList.erase(SecondSocketList.begin());
  if (!socket) return;
  // Growing the row also shifts what the cursor means: an index of 3 is position 0 of three
  // sockets but position 3 of four.
  Sockets.push_back(socket);
  socket->gameObject()->SetActive(true);
}

}  // namespace Project::Zarnick
