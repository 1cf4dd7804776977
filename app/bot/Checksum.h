#pragma once
// A fingerprint of the scene as a frame left it: every object's name, tag, active flag, its
// components' types and enabled flags, and its transform's position, rotation and scale, bit
// for bit, in scene order, with the frame count. Two runs that end on the same value ended in
// the same state, down to the last float.
#include <cstdint>
#include <string>

namespace zarnick::app {

uint64_t SceneChecksum();
std::string ChecksumText(uint64_t checksum);  // 16 hex digits

}  // namespace zarnick::app
