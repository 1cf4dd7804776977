#pragma once
// One of the runner's socket rows. A press animates the row's hand, pushes the front button
// down and launches it, then moves the others one socket forward and puts a new button with
// the shot button's value into the back socket, so that the values of a row circulate.
//
// The steps of a press are real-time delays; the moves are linear tweens on game time.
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
  void PlayerTriggerWithSocketGate(int getFirstNumber);
  void PowerButtonClickMethod();
  void PlayerSpawnerReset();
  void SocketsReturnToPool();
  void GameStartSocketSpawn();

 private:
  void ButtonBulletMoveActive(ButtonBullet* buttonBullet);
  void ButtonBulletSpawnFirstSocket();
  void ButtonBulletsOnSocketUpdatePosition();
  void SpawnButtonBulletOnDownSocket();
  // The socket whose unpressed button has the lowest value (the later one on a tie), or none.
  Socket* FindMinValueSocket();
  bool TakeRemovedValue(int& value);
};

}  // namespace Project::Zarnick

// The spawner holds its rows and each row its spawner.
#include "player/PlayerSpawner.h"
