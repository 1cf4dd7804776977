#include "flow/LevelData.h"

#include "engine/Assets.h"

namespace Project::Zarnick {
namespace fs = std::filesystem;

ENGINE_REGISTER_TYPE(LevelData)

namespace {

// The first load error that mentions `what`, in brackets, or nothing.
std::string Because(const std::string& what) {
  for (const std::string& e : engine::Assets::Errors())
    if (e.find(what) != std::string::npos) return " (" + e + ")";
  return "";
}

}  // namespace

std::string LevelData::PlayProblem(const LevelData* list) {
  using engine::Assets;
  if (!list) {
    const fs::path file = Assets::FindFile("data", "LevelData");
    if (file.empty())
      return (Assets::Root() / "data" / "LevelData.json").string() + ": no such file: the game has no level list" +
             Because("levelData");
    return Assets::FileLabel(file) + ": the level list did not load" + Because(Assets::FileLabel(file));
  }
  fs::path file = Assets::FindFile("data", list->name);
  if (file.empty()) file = Assets::FindFile("resources", list->name);
  const std::string label = file.empty() ? list->name : Assets::FileLabel(file);
  if (list->levelTemplates.empty()) return label + ": levelTemplates: the list holds no level template" + Because(label);
  for (size_t i = 0; i < list->levelTemplates.size(); ++i)
    if (!list->levelTemplates[i]) {
      const std::string member = "levelTemplates[" + std::to_string(i) + "]";
      return label + ": " + member + ": the level template did not load" + Because(member);
    }
  return "";
}

}  // namespace Project::Zarnick
