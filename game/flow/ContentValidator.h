#pragma once
// Checks the game's content (scenes, templates, levels, data assets) for what the code takes for
// granted of it, so that a broken level is found by its author and not by a player: references
// that resolve, the tags the code looks objects up by, rows with sockets, distinct jackpot
// stages, stage lists that a level cannot exhaust, one table entry per upgrade and socket
// direction, numbers in their ranges, and levels with a way through to the jackpot.
//
// Each problem is one line "file: where: what is wrong", where "where" names the object path
// and the member ("Level_4/Gates/Pair/Gate: Gate.Amount") or the JSON member of a load error.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace Project::Zarnick {

// The world span of an object's box or sphere collider (scaled by the object's world scale; a
// unit box when it has none).
struct ColliderExtent {
  float xMin, xMax, zMin, zMax, yMin, yMax;
};
ColliderExtent ColliderExtentOf(engine::GameObject* go);

class ContentValidator {
 public:
  // Checks `files` (asset JSON files below a scenes, prefabs, data or resources folder; each
  // file's asset folder is the one above that) or, when `files` is empty, every asset under
  // `root`. Content that the checked files rely on (the main scene, the button) is read as
  // well. Loads through the engine's asset store and unloads it again; saves are not read.
  static std::vector<std::string> Validate(const std::filesystem::path& root,
                                           const std::vector<std::filesystem::path>& files = {});
};

}  // namespace Project::Zarnick
