/*
 * Registers the component type; its one method sits in the header.
 */
#include "flow/LevelEntity.h"

namespace Project::Zarnick {
ENGINE_REGISTER_TYPE(LevelEntity)
}
