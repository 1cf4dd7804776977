/*
 * Drops one board of a lock by its position in LockWoodList; an index outside the list or an empty
 * entry does nothing.
 */
#include "targets/LockEntity.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(LockEntity)

void LockEntity::LockWoodFallDown(int index) {
  if (index < 0 || index >= static_cast<int>(LockWoodList.size())) return;
  if (LockWood* wood = LockWoodList[static_cast<size_t>(index)]) wood->FallDown();
}

}  // namespace Project::Zarnick
