#include "targets/GateSockets.h"

#include "ManagerPool.h"
#include "engine/GameObject.h"
#include "flow/Signals.h"
#include "targets/ButtonCustomize.h"
#include "targets/Gate.h"
#include "ui/AudioManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GateSockets)

namespace {

int Wrap(int index, size_t count) {
  const int n = static_cast<int>(count);
  return ((index % n) + n) % n;
}

}  // namespace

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

Socket* GateSockets::GetMiddleGateOrderSocket() {
  if (Sockets.empty()) return nullptr;
  Socket* s = Sockets[static_cast<size_t>(Wrap(socketIndex, Sockets.size()))].get();
  if (!s || !s->buttonBullet) return nullptr;
  ++socketIndex;
  return s;
}

void GateSockets::TriggerBullet(ButtonBullet* buttonBullet) {
  if (!buttonBullet) return;
  if (AudioManager::Instance) AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonBulletToPool);
  Signals::HapticSignals::OnMediumHaptic().Raise();
  if (Gate* gate = GetComponent<Gate>()) gate->GateAmountScaleAnim();
  if (!Sockets.empty()) {
    Socket* s = Sockets[static_cast<size_t>(Wrap(socketIndex, Sockets.size()))].get();
    ButtonBullet* seated = s ? s->buttonBullet.get() : nullptr;
    if (seated && seated->ButtonBulletCustomize && buttonBullet->ButtonBulletCustomize) {
      seated->ButtonBulletCustomize->ButtonValue += buttonBullet->ButtonBulletCustomize->ButtonValue;
      seated->ButtonBulletCustomize->SetButtonValueOnText();
      ++socketIndex;
    }
  }
  Stellkit::ManagerPool::Pool(buttonBullet->gameObject(), true);
}

}  // namespace Project::Zarnick
