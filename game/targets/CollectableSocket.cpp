/*
 * Times the presses on a seated button. OnEnable chooses a hand, a delayed start shows it and sets
 * CollectableSocketClick, and OnUpdate then presses at each Timer interval until the stop clears
 * the flag.
 */
#include "targets/CollectableSocket.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/Collectable.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(CollectableSocket)

using engine::Tweens;
using Signals::GameSignal;
using Signals::InputSignals;

void CollectableSocket::Awake() { _collectable = GetComponentInParent<Collectable>(true); }

void CollectableSocket::OnEnable() {
  SelectedRandomSocketHand();
  InputSignals::OnUpdate().AddListener(this, &CollectableSocket::OnUpdate);
  GameSignal::OnLevelDone_AllClickAnimStop().AddListener(this, &CollectableSocket::OnLevelDone_AllClickAnimStop);
}

void CollectableSocket::OnDisable() {
  InputSignals::OnUpdate().RemoveListener(this, &CollectableSocket::OnUpdate);
  GameSignal::OnLevelDone_AllClickAnimStop().RemoveListener(this, &CollectableSocket::OnLevelDone_AllClickAnimStop);
}

void CollectableSocket::OnUpdate() {
  if (!CollectableSocketClick) return;
  // Time counts only while pressing is on. With Timer 0.5 and frames of 0.2 s the press comes at
  // 0.6, and the extra 0.1 is dropped by the reset.
  currentTimer += engine::Time::deltaTime;
  if (currentTimer < Timer) return;
  Press();
  currentTimer = 0.0f;
}

void CollectableSocket::SelectedRandomSocketHand() {
  for (const auto& hand : SocketHandList)
    if (hand) hand->gameObject()->SetActive(false);
  if (SocketHandList.empty()) return;
  // Relies on Range leaving out its upper bound, since size() is not a valid index. The chosen
  // hand stays hidden until pressing starts.
  ActiveSocketHand = SocketHandList[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(SocketHandList.size())))];
}

// The first press comes as soon as the delay ends, the next a full Timer later. The call is tied
// to this socket so that the stop can cancel it.
void CollectableSocket::CollectableSocketHandActive_ButtonClickStart() {
  Tweens::DelayedCall(kPressStartDelay, [this] {
    CollectableSocketClick = true;
    if (ActiveSocketHand) ActiveSocketHand->gameObject()->SetActive(true);
    Press();
  }).SetTarget(this);
}

void CollectableSocket::CollectableSocket_ButtonClickStop() {
  // A start still waiting for its delay would otherwise set the cadence going again.
  Tweens::Kill(this);
  CollectableSocketClick = false;
  // A later start then counts a whole interval again.
  currentTimer = 0.0f;
}

void CollectableSocket::OnLevelDone_AllClickAnimStop() { CollectableSocket_ButtonClickStop(); }

void CollectableSocket::Press() {
  if (ButtonBulletOnGateSocket) ButtonBulletOnGateSocket->CollectableSocket_BulletButtonClick(ActiveSocketHand, startPos, endPos);
}

}  // namespace Project::Zarnick
