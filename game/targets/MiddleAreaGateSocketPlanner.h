#pragma once
// Prepared socket layouts of the middle area gate, one per socket count; a level can show the
// layout for a count and hide the others.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace Project::Zarnick {

struct SocketCountAndPer {
  ENGINE_RECORD(SocketCountAndPer, count, Per)
  int count = 0;
  engine::Ref<engine::GameObject> Per;  // the layout for this count
};

class MiddleAreaGateSocketPlanner : public engine::MonoBehaviour {
  ENGINE_COMPONENT(MiddleAreaGateSocketPlanner, engine::MonoBehaviour, AllSockets)

  std::vector<SocketCountAndPer> AllSockets;

  void GameStartActiveSocketPlan(int count);
};

}  // namespace Project::Zarnick
