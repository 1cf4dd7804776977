#pragma once
// Which virtual camera is live.
namespace Project::Zarnick {

enum class CameraType : int {
  PlayerFollow = 0,
  JackpotFollow = 1,
  JaackpotEnd = 2,
};

}  // namespace Project::Zarnick
