/*
 * Takes pieces from the pool, lines them up under this transform and records them in RoadList, the
 * list RoadReset walks to destroy them.
 */
#include "jackpot/RoadStackManager.h"

#include "ManagerPool.h"
#include "engine/SceneManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(RoadStackManager)

void RoadStackManager::SpawnRoad() {
  for (int i = 0; i < SpawnCount; ++i) {
    engine::GameObject* piece = Stellkit::ManagerPool::Spawn(Road.get());
    if (!piece) return;
    piece->SetActive(true);
    RoadList.push_back(piece);
    engine::Transform* t = piece->transform();
    t->SetParent(transform(), true);
    // Placed after parenting and in world space, so piece 3 lies at z = 12 wherever the parent
    // stands.
    t->SetPosition(glm::vec3(0.0f, kPieceY, kPieceLength * static_cast<float>(i)));
    t->SetEulerAngles(glm::vec3(0.0f));
  }
}

void RoadStackManager::RoadReset() {
  for (const auto& piece : RoadList)
    if (piece) engine::Destroy(piece.get());
  RoadList.clear();
}

}  // namespace Project::Zarnick
