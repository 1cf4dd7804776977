#pragma once
// A collectable's place on the track. It holds one prepared collectable per size and shows the
// one the level chose. Once the runner moves it watches the runner's distance; when the
// collectable is full, or at the latest when the runner catches up, the placement hops onto the
// conveyor band and rides it until the band stop under the middle gate halts it.
#include <vector>

#include "engine/Component.h"

namespace Project::Zarnick {

class Collectable;
class PlayerMovement;

// Collectable sizes.
enum class Type : int {
  TwoCollectableSockets = 0,
  ThreeCollectableSockets = 1,
};

}  // namespace Project::Zarnick

#include "engine/Reflection.h"
ENGINE_ENUM_NAMES(Project::Zarnick::Type, TwoCollectableSockets, ThreeCollectableSockets)

namespace Project::Zarnick {

class CollectableParent : public engine::MonoBehaviour {
 public:
  struct CollectableType {
    ENGINE_RECORD(CollectableType, type, Collectable)
    Project::Zarnick::Type type = Project::Zarnick::Type::TwoCollectableSockets;
    engine::Ref<Project::Zarnick::Collectable> Collectable;
  };

  ENGINE_COMPONENT(CollectableParent, engine::MonoBehaviour, CollectableTypes, ActiveCollectable, distanceCalculate, CurrentType,
                   bandMoveActive, YPos, XPos, RotValue, BandSpeed)

  std::vector<CollectableType> CollectableTypes;  // one per size
  engine::Ref<Collectable> ActiveCollectable;
  engine::Ref<PlayerMovement> _playerMovement;  // known once the runner moves
  bool distanceCalculate = false;
  Project::Zarnick::Type CurrentType = Project::Zarnick::Type::TwoCollectableSockets;
  bool bandMoveActive = false;
  float YPos = 0.0f;  // the band's height
  float XPos = 0.0f;  // and its lateral position
  glm::vec3 RotValue{0.0f};  // Euler angles on the band, degrees
  float BandSpeed = 10.0f;

  static constexpr float kJumpTime = 0.25f;
  // The runner counts as caught up this far before the placement.
  static constexpr float kCatchUpMargin = 0.25f;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnUpdate();
  void OnPlayerMoveStart_CollectableDistanceCalculate(PlayerMovement* playerMovement);
  void JumpToBand(Collectable* collectable);
  void CollectableActive();
  void CollectableParentMoveStop() { bandMoveActive = false; }
};

}  // namespace Project::Zarnick

#include "targets/Collectable.h"
