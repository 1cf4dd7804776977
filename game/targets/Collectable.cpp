#include "targets/Collectable.h"

#include "ManagerPool.h"
#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"
#include "targets/ButtonBullet.h"
#include "targets/MiddleGateLink.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Collectable)

using engine::Ease;
using engine::Tweens;

void Collectable::Awake() {
  CollectableParent = GetComponentInParent<Project::Zarnick::CollectableParent>(true);
  _collider = GetComponent<engine::Collider>();
}

CollectableSocket* Collectable::GetEmptyCollectableSocket() const {
  for (const auto& socket : CollectableSockets)
    if (socket && !socket->ButtonBullet) return socket.get();
  return nullptr;
}

void Collectable::CollectableIsFull() {
  // Once at the band stop it stays there: a late button must not send it off along the band
  // again while it unloads.
  if (OnBandStop) return;
  for (const auto& socket : CollectableSockets)
    if (socket && !socket->ButtonBullet) return;
  ColliderIsActive(false);
  if (CollectableParent) CollectableParent->JumpToBand(this);
}

void Collectable::ColliderIsActive(bool isActive) {
  if (_collider) _collider->SetEnabled(isActive);
}

void Collectable::OnTriggerEnter(engine::Collider& other) {
  if (OnBandStop || !other.gameObject()->CompareTag("BandStopObj")) return;
  OnBandStop = true;
#if ZARNICK_HAS_MIDDLE_GATE
  _middleAreaGate = other.gameObject()->GetComponentInParent<MiddleAreaGate>(true);
#endif
  if (CollectableParent) CollectableParent->CollectableParentMoveStop();
  CollectableButtonBulletsLoop();
}

void Collectable::CollectableButtonBulletsLoop() { UnloadFrom(0); }

void Collectable::UnloadFrom(size_t socketIndex) {
  for (size_t i = socketIndex; i < CollectableSockets.size(); ++i) {
    CollectableSocket* socket = CollectableSockets[i].get();
    if (!socket || !socket->ButtonBullet) continue;  // skipped without a wait
    // Its hand stops: the button is the middle gate's from now on.
    socket->CollectableSocket_ButtonClickStop();
    ButtonBullet* button = socket->ButtonBullet;
    button->JumpToMiddleGate(_middleAreaGate, button->JumpToMiddleGateSpeed, true);
    // Game time, like the band ride; ends silently if the level goes first.
    Tweens::DelayedCall(kUnloadInterval, [this, i] { UnloadFrom(i + 1); }, false).SetTarget(this);
    return;
  }
  ToPool();
}

void Collectable::ToPool() {
  Tweens::DOScale(transform(), glm::vec3(0.0f), kShrinkTime).SetEase(Ease::Linear).OnComplete([this] {
    // One placed by the level rather than spawned by the pool is destroyed by it.
    Stellkit::ManagerPool::Pool(gameObject(), true);
  });
}

}  // namespace Project::Zarnick
