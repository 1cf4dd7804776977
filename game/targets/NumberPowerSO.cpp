/*
 * Registers the asset type that holds the gate slider stages with the engine.
 */
#include "targets/NumberPowerSO.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(NumberPowerSO)

}  // namespace Project::Zarnick
