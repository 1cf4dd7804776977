/*
 * Maps a saved level number to a template index, and explains in one line why a list cannot be
 * played. The checks go from the outside in (the list, its entries, then the template asked for)
 * and the first failure is returned. Reasons are found by searching the asset store's error texts,
 * so this code depends on their wording.
 */
#include "flow/LevelData.h"

#include <algorithm>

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

int LevelData::IndexFor(int playerLevel, bool useTutorial) const {
  const int count = static_cast<int>(levelTemplates.size());
  if (count == 0) return -1;
  int index = playerLevel % count;
  // The remainder keeps the sign of playerLevel: -1 with 4 templates gives -1, which becomes 3.
  if (index < 0) index += count;
  if (index == 0 && !useTutorial) index = 1;
  // A single-template list cannot skip the tutorial; play what there is.
  return std::min(index, count - 1);
}

std::string LevelData::PlayProblem(const LevelData* list, int index) {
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
  auto problem = [&](size_t i) {
    const std::string member = "levelTemplates[" + std::to_string(i) + "]";
    // A template that did not build said so in one line naming the list, the member and why.
    const std::string& where = list->levelTemplates[i].where();
    if (!where.empty())
      for (const std::string& e : engine::Assets::Errors())
        if (e.starts_with(where + ": the template")) return e;
    return label + ": " + member + ": the level template did not load" + Because(member);
  };
  // Every entry is checked, not just the one at index, so a single missing file already makes the
  // list unplayable.
  for (size_t i = 0; i < list->levelTemplates.size(); ++i) {
    const auto& t = list->levelTemplates[i];
    if (t.missing() || t.name().empty()) return problem(i);
  }
  // Testing the entry may build the template, so this runs last and for one index only; problem()
  // then finds the error that build recorded.
  if (index >= 0 && static_cast<size_t>(index) < list->levelTemplates.size() && !list->levelTemplates[static_cast<size_t>(index)])
    return problem(static_cast<size_t>(index));
  return "";
}

}  // namespace Project::Zarnick
