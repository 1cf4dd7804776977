#pragma once
// How much a client of the local listener may take: time to deliver its request, time to take
// the answer, connections served at once, request body size.
#include <chrono>
#include <cstddef>

namespace Quorvane::Core {

struct HttpServerLimits {
  // A browser sends its request at once; this only has to outlast a loaded machine.
  std::chrono::milliseconds readDeadline{3000};
  std::chrono::milliseconds writeDeadline{3000};
  size_t maxConnections = 64;  // served at once; more wait for a free slot
  size_t maxBodyBytes = 64 * 1024;
};

}  // namespace Quorvane::Core
