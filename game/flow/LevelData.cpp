#include "flow/LevelData.h"

namespace Project::Zarnick {
ENGINE_REGISTER_TYPE(LevelData)
}
