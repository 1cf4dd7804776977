#pragma once
// A socket's place in one of the runner's socket rows. Stored as integers in the save files.
#include <cstdint>

namespace Project::Zarnick {

enum class SocketDirection : int32_t {
  Up = 0,
  Middle = 1,
  Middle2 = 2,
  Down = 3,
};

}  // namespace Project::Zarnick
