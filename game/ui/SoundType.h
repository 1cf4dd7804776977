#pragma once
// The sounds the game plays, each with its clip slot on AudioManager.
namespace Project::Zarnick {

enum class SoundType : int {
  PlayerPressButton = 0,
  ButtonMoveStart = 1,
  ButtonJumpCollectableSocket = 2,
  ButtonBulletToPool = 3,
};

}  // namespace Project::Zarnick
