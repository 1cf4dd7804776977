#pragma once
// One of the runner's socket rows. A press animates the row's hand, pushes the front button
// down and launches it, then moves the others one socket forward and puts a new button with
// the shot button's value into the back socket, so that the values of a row circulate.
//
// The steps of a press are real-time delays; the moves are linear tweens on game time.
//
// A press cycle (down move, launch, hand back, refill) is longer than the fastest periods the
// upgrades and gates allow, and a press that found the front socket still empty used to be
// lost, so faster fire shot fewer buttons. Now a press that finds the refill on its way waits
// for it, and the cadence holds a new press until it would find the refill's button: the row
// fires as fast as its cycle allows, and a shorter period never fires fewer buttons than a
// longer one.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "player/Hand.h"
#include "player/Socket.h"

namespace Project::Zarnick {

class AudioManager;
class GameManager;
class PlayerManager;
class PlayerSpawner;

class PlayerSocketParent : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlayerSocketParent, engine::MonoBehaviour, PlayerSpawner, Sockets, Hand, PofParticle, HandClickParticle,
                   HandClick_ButtonDownMoveTimer)

  engine::Ref<Project::Zarnick::AudioManager> AudioManager;
  engine::Ref<Project::Zarnick::PlayerManager> PlayerManager;
  engine::Ref<Project::Zarnick::GameManager> GameManager;
  engine::Ref<Project::Zarnick::PlayerSpawner> PlayerSpawner;
  std::vector<engine::Ref<Socket>> Sockets;  // index 0 is the front (pressed) socket
  std::vector<int> Remove_buttonBulletList;  // values shot and not yet put back, oldest first
  engine::Ref<Socket> MinValueSocket;
  engine::Ref<Project::Zarnick::Hand> Hand;
  engine::Ref<engine::GameObject> PofParticle;
  engine::Ref<engine::GameObject> HandClickParticle;
  float HandClick_ButtonDownMoveTimer = 0.1f;

  void InjectFields(engine::Container& c) override;

  void HandButtonClick();
  // False while a press is under way and has not yet pushed its button down, and while a new
  // press would reach the front socket before the refill does (judged by the last refill).
  bool CanPress() const;
  void PlayerTriggerWithSocketGate(int getFirstNumber);
  void PowerButtonClickMethod();
  void PlayerSpawnerReset();
  void SocketsReturnToPool();
  void GameStartSocketSpawn();

 private:
  void PressFrontButton();
  void RefillDone();
  void ButtonBulletMoveActive(ButtonBullet* buttonBullet);
  void ButtonBulletSpawnFirstSocket();
  void ButtonBulletsOnSocketUpdatePosition();
  void SpawnButtonBulletOnDownSocket();
  // The socket whose unpressed button has the lowest value (the later one on a tie), or none.
  Socket* FindMinValueSocket();
  bool TakeRemovedValue(int& value);

  bool pressPending = false;      // a press whose button is not down yet
  bool refillPending = false;     // the front button left and the refill has not put one back yet
  bool waitingForRefill = false;  // the pending press takes the refill's button
  double launchedAt = 0.0;        // real time of the last launch
  double refillSeconds = 0.15;    // real time from a launch to its refill, as last measured
};

}  // namespace Project::Zarnick

// The spawner holds its rows and each row its spawner.
#include "player/PlayerSpawner.h"
