/*
 * Presses the rows' front buttons on a timer and grows the second row at the middle gate. The
 * input update signal adds frame time until a period has passed, then presses the active rows
 * together once they are ready. The growth is a chain of delayed steps: each socket's landing
 * starts the next, with `count` and `middleAreaGate` carrying the state between them. The runner
 * stands still meanwhile, so the chain ends by setting its speed again.
 */
#include "player/PlayerSpawner.h"

#include "ManagerPool.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "targets/ExtensionMethods.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerSpawner)

using engine::Tweens;
using Signals::InputSignals;
using Stellkit::ManagerPool;

// The same object and method are added here and removed in OnDisable, so the cadence runs only
// while the component is enabled.
void PlayerSpawner::OnEnable() { InputSignals::OnUpdate().AddListener(this, &PlayerSpawner::OnUpdate); }

void PlayerSpawner::OnDisable() { InputSignals::OnUpdate().RemoveListener(this, &PlayerSpawner::OnUpdate); }

bool PlayerSpawner::SecondRowActive() const {
  return SecondPlayerSocketParent && SecondPlayerSocketParent->gameObject()->activeInHierarchy();
}

void PlayerSpawner::OnUpdate() {
  if (!NumberShootStart) return;
  runtimeShooterTime += engine::Time::deltaTime;
  if (runtimeShooterTime < shooterFreq) return;
  // A row whose last press still waits for its button takes this one once it is pushed down:
  // the time is held, not reset, so the press comes on the first frame the rows are ready.
  if (MainPlayerSocketParent && !MainPlayerSocketParent->CanPress()) return;
  // Both rows are asked before either is pressed, so one busy row holds back both and they stay in
  // step.
  if (SecondRowActive() && !SecondPlayerSocketParent->CanPress()) return;
  if (MainPlayerSocketParent) MainPlayerSocketParent->HandButtonClick();
  if (SecondRowActive()) SecondPlayerSocketParent->HandButtonClick();
  // Back to zero, not down by the period: each interval ends on the first frame at or after it.
  runtimeShooterTime = 0.0f;
}

// The first press comes at once, without asking CanPress; the next is due a full `shooterFreq`
// later.
void PlayerSpawner::StartShoot() {
  runtimeShooterTime = 0.0f;
  if (MainPlayerSocketParent) MainPlayerSocketParent->HandButtonClick();
  if (SecondRowActive()) SecondPlayerSocketParent->HandButtonClick();
  NumberShootStart = true;
}

// Only the cadence ends here; a press already under way in a row is not cancelled.
void PlayerSpawner::StopShoot() {
  runtimeShooterTime = 0.0f;
  NumberShootStart = false;
}

// The gate's number includes the one row already there: 4 leaves 3 sockets to add, while 1 or 0
// leaves none and the runner simply goes on.
void PlayerSpawner::SpawnMiddleSocket(int newCount, engine::Transform* gate) {
  count = newCount - 1;
  middleAreaGate = gate;
  if (count > 0 && MainPlayerSocketParent && SecondPlayerSocketParent) {
    Tweens::DOLocalMoveX(MainPlayerSocketParent->transform(), 0.325f, 0.2f);
    SecondPlayerSocketParent->gameObject()->SetActive(true);
    SpawnSocket_OnSecondSocketParent();
    return;
  }
  RestartRunner();
}

// Adds one socket and, when its jump ends, calls itself until `count` reaches 0. The early exits
// set the runner going again because the trigger stopped it at the gate.
void PlayerSpawner::SpawnSocket_OnSecondSocketParent() {
  PlayerSocketParent* second = SecondPlayerSocketParent;
  if (!second || !middleAreaGate) {
    RestartRunner();
    return;
  }
  // With three to add, the empty row gets Up, then count 2 gives Middle and count 1 gives Down.
  // The empty row is tested first, so a single added socket is Up.
  Socket* socketTemplate = second->Sockets.empty() ? SpawnableMiddleSocket_Up.get()
                           : count == 1            ? SpawnableMiddleSocket_Down.get()
                                                   : SpawnableMiddleSocket_Middle.get();
  Socket* socket = ManagerPool::Spawn(socketTemplate);
  if (!socket) {
    RestartRunner();
    return;
  }
  engine::Transform* t = socket->transform();
  const glm::vec3 pos = middleAreaGate->position() + glm::vec3(0.0f, 1.0f, 0.0f) * 1.55f - glm::vec3(0.0f, 0.0f, 1.0f) * 0.1f;
  t->SetPosition(pos);
  t->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  t->SetLocalScale(glm::vec3(0.0f));
  ExtensionMethods::SpawnParticle(PofParticle, pos);
  socket->gameObject()->SetActive(true);
  Tweens::DOScale(t, 1.0f, 0.15f);

  // The reference lets the delayed call notice a socket that has gone during the wait.
  engine::Ref<Socket> added = socket;
  Tweens::DelayedCall(0.075f, [this, added] {
    PlayerSocketParent* row = SecondPlayerSocketParent;
    if (!added || !row) return;
    engine::Transform* st = added->transform();
    st->SetParent(row->transform(), true);
    // Each new socket takes the place of the main-row socket with the same index.
    glm::vec3 target = st->localPosition();
    // The size before the push is the index this socket is about to get. If the main row has no
    // socket there, the target stays its own position and it jumps in place.
    const size_t index = row->Sockets.size();
    if (MainPlayerSocketParent && index < MainPlayerSocketParent->Sockets.size() && MainPlayerSocketParent->Sockets[index])
      target = MainPlayerSocketParent->Sockets[index]->transform()->localPosition();
    added->SpawnButtonBulletWithButtonBulletValue(this, 1);
    Tweens::DOLocalJump(st, target, 1.0f, 1, 0.2f).OnComplete([this] {
      count -= 1;
      if (count > 0) {
        SpawnSocket_OnSecondSocketParent();
        return;
      }
      if (SecondPlayerSocketParent && SecondPlayerSocketParent->Hand)
        SecondPlayerSocketParent->Hand->gameObject()->SetActive(true);
      RestartRunner();
    });
    // Added while the jump is still running, so the next step, started by its end, sees a filled
    // row and the right index.
    row->Sockets.push_back(added);
  }).SetTarget(this);
}

void PlayerSpawner::RestartRunner() {
  if (PlayerMovement) PlayerMovement->SetSpeed(PlayerMovement->DefaultStartSpeed, true);
}

void PlayerSpawner::PlayerTriggerWithSocketGate(int getFirstNumber) {
  if (MainPlayerSocketParent) MainPlayerSocketParent->PlayerTriggerWithSocketGate(getFirstNumber);
}

void PlayerSpawner::PowerButtonClickMethod() {
  if (MainPlayerSocketParent) MainPlayerSocketParent->PowerButtonClickMethod();
}

// Slides the main row back to the centre and returns the second to its state before the gate:
// sockets handed back, hand hidden, row inactive, so SecondRowActive is false again. The shooting
// flag and timer are left as they are.
void PlayerSpawner::PlayerSpawnerReset() {
  count = 0;
  middleAreaGate = nullptr;
  if (MainPlayerSocketParent) {
    MainPlayerSocketParent->PlayerSpawnerReset();
    Tweens::DOLocalMoveX(MainPlayerSocketParent->transform(), 0.0f, 0.2f);
  }
  if (SecondPlayerSocketParent) {
    SecondPlayerSocketParent->SocketsReturnToPool();
    if (SecondPlayerSocketParent->Hand) SecondPlayerSocketParent->Hand->gameObject()->SetActive(false);
    SecondPlayerSocketParent->gameObject()->SetActive(false);
  }
}

}  // namespace Project::Zarnick
