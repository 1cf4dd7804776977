#pragma once
// Authoring tool of a level template: lays a straight road of identical pieces, 4 units apart
// along z from z = 0, and takes them away again. Not used while playing.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace Project::Zarnick {

class RoadStackManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(RoadStackManager, engine::MonoBehaviour, Road, RoadList, SpawnCount)

  engine::Ref<engine::GameObject> Road;  // piece template
  std::vector<engine::Ref<engine::GameObject>> RoadList;
  int SpawnCount = 0;

  static constexpr float kPieceLength = 4.0f;
  static constexpr float kPieceY = -0.45f;  // the piece's top meets the ground plane

  void SpawnRoad();
  void RoadReset();
};

}  // namespace Project::Zarnick
