#include "PoolKey.h"

namespace Stellkit {

ENGINE_REGISTER_TYPE(PoolKey)

}  // namespace Stellkit
