#include "player/PlayerSocketParent.h"

#include "ManagerPool.h"
#include "engine/Container.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "flow/GameManager.h"
#include "player/PlayerManager.h"
#include "player/Purchase.h"
#include "targets/ButtonCustomize.h"
#include "ui/AudioManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerSocketParent)

using engine::Ease;
using engine::Tweens;
using Stellkit::ManagerPool;

namespace {

int ValueOf(const ButtonBullet* b) { return b && b->ButtonBulletCustomize ? b->ButtonBulletCustomize->ButtonValue : 0; }

void SetValue(ButtonBullet* b, int value) {
  if (!b || !b->ButtonBulletCustomize) return;
  b->ButtonBulletCustomize->ButtonValue = value;
  b->ButtonBulletCustomize->SetButtonValueOnText();
}

}  // namespace

void PlayerSocketParent::InjectFields(engine::Container& c) {
  engine::InjectInto(c, AudioManager);
  engine::InjectInto(c, PlayerManager);
  engine::InjectInto(c, GameManager);
}

bool PlayerSocketParent::CanPress() const {
  if (pressPending) return false;
  if (!refillPending) return true;
  return engine::Time::unscaledTimeAsDouble + HandClick_ButtonDownMoveTimer >= launchedAt + refillSeconds;
}

void PlayerSocketParent::HandButtonClick() {
  if (pressPending) return;  // the press before this one still waits for its button
  pressPending = true;
  if (Hand) Hand->PlayerHandClick();
  Tweens::DelayedCall(HandClick_ButtonDownMoveTimer, [this] { PressFrontButton(); }).SetTarget(this);
}

void PlayerSocketParent::PressFrontButton() {
  ButtonBullet* bullet = !Sockets.empty() && Sockets[0] ? Sockets[0]->buttonBullet.get() : nullptr;
  if (!bullet || bullet->ButtonPress) {
    // The last press's refill is on its way: this press takes its button when it comes.
    if (refillPending) {
      waitingForRefill = true;
      return;
    }
    // Nothing to press: the press ends here; the hand stays down until a later press completes.
    pressPending = false;
    return;
  }
  pressPending = false;
  bullet->ButtonPress = true;
  if (AudioManager) AudioManager->OnPlayAudioClip(SoundType::PlayerPressButton);
  engine::Ref<ButtonBullet> pressed = bullet;
  Tweens::DOLocalMoveY(bullet->transform(), 0.0f, 0.05f).SetEase(Ease::Linear).OnComplete([this, pressed] {
    if (!pressed) return;
    if (engine::GameObject* spark = ManagerPool::Spawn(HandClickParticle.get())) {
      spark->transform()->SetPositionAndRotation(pressed->transform()->position() + glm::vec3(0.0f, 0.3f, 0.0f),
                                                 engine::QuatFromEuler(glm::vec3(90.0f, 0.0f, 0.0f)));
      spark->SetActive(true);
    }
    Tweens::DelayedCall(0.05f, [this, pressed] { ButtonBulletMoveActive(pressed); }).SetTarget(this);
  });
}

void PlayerSocketParent::RefillDone() {
  if (refillPending) refillSeconds = engine::Time::unscaledTimeAsDouble - launchedAt;
  refillPending = false;
  if (!waitingForRefill) return;
  waitingForRefill = false;
  PressFrontButton();
}

void PlayerSocketParent::ButtonBulletMoveActive(ButtonBullet* buttonBullet) {
  // The row may have been refilled (a level reset) since the press began: that button is gone.
  if (!buttonBullet || Sockets.empty() || !Sockets[0] || Sockets[0]->buttonBullet.get() != buttonBullet) return;
  Sockets[0]->RemoveBulletOnTheSocket();
  Remove_buttonBulletList.push_back(ValueOf(buttonBullet));
  refillPending = true;
  launchedAt = engine::Time::unscaledTimeAsDouble;
  buttonBullet->FrontOfEmptySocketControl();
  Tweens::DelayedCall(0.05f, [this] {
    if (Hand) Hand->PlayerHandReturnFirstPos();
    Tweens::DelayedCall(0.1f, [this] {
      if (Sockets.size() < 2) ButtonBulletSpawnFirstSocket();
      else ButtonBulletsOnSocketUpdatePosition();
    }).SetTarget(this);
  }).SetTarget(this);
}

void PlayerSocketParent::ButtonBulletSpawnFirstSocket() {
  int value = 0;
  if (!Sockets.empty() && Sockets[0] && TakeRemovedValue(value))
    Sockets[0]->SpawnButtonBulletWithButtonBulletValue(PlayerSpawner, value);
  RefillDone();
}

void PlayerSocketParent::ButtonBulletsOnSocketUpdatePosition() {
  for (size_t i = 1; i < Sockets.size(); ++i) {
    Socket* from = Sockets[i];
    Socket* to = Sockets[i - 1];
    if (!from || !to || !from->buttonBullet) continue;
    ButtonBullet* bullet = from->buttonBullet;
    from->RemoveBulletOnTheSocket();
    to->buttonBullet = bullet;
    bullet->GoToPlayerSocket(to);
    // A short forward nudge: this later tween sets z while both run, and the seat move ends
    // last, so the button comes to rest on its seat.
    Tweens::DOLocalMoveZ(bullet->transform(), 0.3f, 0.0125f).SetDelay(static_cast<float>(i) * 0.005f).SetEase(Ease::Linear);
  }
  RefillDone();  // the front socket has its next button
  Tweens::DelayedCall(static_cast<float>(Sockets.size()) * 0.005f, [this] { SpawnButtonBulletOnDownSocket(); }).SetTarget(this);
}

void PlayerSocketParent::SpawnButtonBulletOnDownSocket() {
  int value = 0;
  if (Sockets.empty() || !Sockets.back() || !TakeRemovedValue(value)) return;
  Sockets.back()->SpawnButtonBulletWithButtonBulletValue(PlayerSpawner, value);
}

bool PlayerSocketParent::TakeRemovedValue(int& value) {
  if (Remove_buttonBulletList.empty()) return false;
  value = Remove_buttonBulletList.front();
  Remove_buttonBulletList.erase(Remove_buttonBulletList.begin());
  return true;
}

Socket* PlayerSocketParent::FindMinValueSocket() {
  MinValueSocket = nullptr;
  int best = 1000;
  for (const auto& socket : Sockets) {
    if (!socket || !socket->buttonBullet || socket->buttonBullet->ButtonPress) continue;
    const int value = ValueOf(socket->buttonBullet);
    if (best >= value) {
      MinValueSocket = socket;
      best = value;
    }
  }
  return MinValueSocket;
}

void PlayerSocketParent::PlayerTriggerWithSocketGate(int getFirstNumber) {
  Socket* socket = FindMinValueSocket();
  if (!socket || ValueOf(socket->buttonBullet) >= getFirstNumber) return;
  if (engine::GameObject* puff =
          ManagerPool::Spawn(PofParticle.get(), glm::vec3(0.0f, 0.0f, 0.5f), glm::quat(0, 0, 0, 0), socket->transform()))
    puff->SetActive(true);
  SetValue(socket->buttonBullet, getFirstNumber);
}

void PlayerSocketParent::PowerButtonClickMethod() {
  if (!PlayerSpawner || !PlayerSpawner->PowerConfigData || !PlayerManager || !PlayerManager->PlayerData || !GameManager) return;
  PlayerData& playerData = *PlayerManager->PlayerData;
  const Data row = PlayerSpawner->PowerConfigData->GetUpgradeValue(playerData.GetUpgradeLevel(UpgradeType::Power));
  const int amount = static_cast<int>(row.amount);
  Socket* socket = FindMinValueSocket();
  // The price, the count and the socket's new level-start value (saved even when the button
  // was already stronger) go out as one step.
  SocketValueChange change;
  if (socket && PlayerSpawner->PlayerSocketButtonBulletValueData)
    change = {PlayerSpawner->PlayerSocketButtonBulletValueData.get(), socket->SocketDirection, amount};
  // The price is paid, so the purchase counts even when no button could take the amount.
  if (!Purchase::Make(*GameManager, playerData, UpgradeType::Power, row.money, change)) return;
  if (socket && ValueOf(socket->buttonBullet) < amount) SetValue(socket->buttonBullet, amount);
}

void PlayerSocketParent::PlayerSpawnerReset() {
  MinValueSocket = nullptr;
  // Presses of the last level are over: their pending steps must not press the new buttons.
  Tweens::Kill(this);
  pressPending = refillPending = waitingForRefill = false;
  Remove_buttonBulletList.clear();
  for (const auto& socket : Sockets) {
    if (!socket || !socket->buttonBullet) continue;
    socket->buttonBullet->ToPool();
    socket->buttonBullet = nullptr;
  }
  GameStartSocketSpawn();
}

void PlayerSocketParent::SocketsReturnToPool() {
  for (const auto& socket : Sockets)
    if (socket && socket->buttonBullet) socket->SocketResetAndToPool();
  Sockets.clear();
}

void PlayerSocketParent::GameStartSocketSpawn() {
  auto* values = PlayerSpawner ? PlayerSpawner->PlayerSocketButtonBulletValueData.get() : nullptr;
  for (const auto& socket : Sockets)
    if (socket)
      socket->SpawnButtonBulletWithButtonBulletValue(PlayerSpawner,
                                                     values ? values->GetUpgradeLevel(socket->SocketDirection) : 0);
}

}  // namespace Project::Zarnick
