/*
 * Takes a placement from waiting, through a hop, to the band ride. Awake picks the collectable,
 * the move-start signal arms the distance check, and JumpToBand is reached from that check or from
 * a full Collectable. The landing callback sets bandMoveActive, which OnUpdate reads each frame
 * until CollectableParentMoveStop clears it.
 */
#include "targets/CollectableParent.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "player/PlayerMovement.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(CollectableParent)

using engine::Ease;
using engine::Tweens;
using Signals::GameSignal;
using Signals::InputSignals;

void CollectableParent::Awake() { CollectableActive(); }

void CollectableParent::OnEnable() {
  InputSignals::OnUpdate().AddListener(this, &CollectableParent::OnUpdate);
  GameSignal::OnPlayerMoveStart_CollectableDistanceCalculate().AddListener(
      this, &CollectableParent::OnPlayerMoveStart_CollectableDistanceCalculate);
}

void CollectableParent::OnDisable() {
  InputSignals::OnUpdate().RemoveListener(this, &CollectableParent::OnUpdate);
  GameSignal::OnPlayerMoveStart_CollectableDistanceCalculate().RemoveListener(
      this, &CollectableParent::OnPlayerMoveStart_CollectableDistanceCalculate);
}

void CollectableParent::OnPlayerMoveStart_CollectableDistanceCalculate(PlayerMovement* playerMovement) {
  _playerMovement = playerMovement;
  distanceCalculate = true;
}

// Does the ride and the catch-up check independently. At BandSpeed 10 a frame of 0.02 s moves the
// placement 0.2 units.
void CollectableParent::OnUpdate() {
  engine::Transform* t = transform();
  if (bandMoveActive) {
    // The step is taken in the placement's own frame: the band's direction comes out of the
    // placement's rotation on the band (RotValue), not out of the world axes.
    t->Translate(-t->forward() * (BandSpeed * engine::Time::deltaTime), true);
  }
  // With the placement at z 20 this passes once the runner is beyond 19.75. The flag is cleared
  // first, so the check fires once.
  if (distanceCalculate && _playerMovement && _playerMovement->transform()->position().z > t->position().z - kCatchUpMargin) {
    distanceCalculate = false;
    if (ActiveCollectable) {
      ActiveCollectable->ColliderIsActive(false);
      JumpToBand(ActiveCollectable);
    }
  }
}

void CollectableParent::JumpToBand(Collectable* collectable) {
  if (!collectable) return;
  engine::Transform* t = transform();
  Tweens::DORotate(t, RotValue, kJumpTime).SetEase(Ease::Linear);
  // The z is read at take-off: from z 20 the placement lands at 20.5.
  const glm::vec3 to(XPos, YPos, t->position().z + 0.5f);
  engine::Ref<Collectable> landing = collectable;
  Tweens::DOJump(t, to, 1.0f, 1, kJumpTime).SetEase(Ease::Linear).OnComplete([this, landing] {
    distanceCalculate = false;
    bandMoveActive = true;
    if (!landing) return;
    landing->OnBand = true;
    // Both callers switched the collider off before the hop. It must be on again for the
    // collectable to touch the band stop, which is what ends the ride.
    landing->ColliderIsActive(true);
    // On the band its hands start pressing what it carries, feeding the middle gate's slider.
    for (const auto& socket : landing->CollectableSockets)
      if (socket && socket->ButtonBullet && !socket->CollectableSocketClick)
        socket->CollectableSocketHandActive_ButtonClickStart();
  });
}

// Hides entries in list order until the first one of CurrentType, which is shown and remembered.
// Without a match ActiveCollectable keeps its earlier value.
void CollectableParent::CollectableActive() {
  for (const auto& entry : CollectableTypes) {
    if (!entry.Collectable) continue;
    entry.Collectable->gameObject()->SetActive(false);
    if (entry.type == CurrentType) {
      entry.Collectable->gameObject()->SetActive(true);
      ActiveCollectable = entry.Collectable;
      break;  // later entries keep their template visibility
    }
  }
}

}  // namespace Project::Zarnick
