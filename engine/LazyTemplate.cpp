/*
 * Loads a template by name, checks its root for a component type, and folds any failure into one
 * reported line.
 */
#include "engine/LazyTemplate.h"

namespace engine::detail {

GameObject* LoadLinkedTemplate(const std::string& name, const std::string& where, const TypeInfo& componentType) {
  // Marks where this load's errors will start: with 3 errors before and 5 after, errors[3] is the
  // first new one.
  const size_t before = Assets::Errors().size();
  GameObject* go = Assets::LoadTemplate(name);
  if (go)
    for (const auto& c : go->components())
      if (c->GetType().IsA(componentType)) return go;
  std::string line = where.empty() ? std::string() : where + ": ";
  line += "the template \"" + name + "\" ";
  line += go ? "has no " + componentType.name + " on its root" : "did not load";
  // The load's first error names the template's own file and what is wrong in it.
  const std::vector<std::string>& errors = Assets::Errors();
  // The missing-file hint is added only when the load recorded no error.
  if (errors.size() > before) line += " (" + errors[before] + ")";
  else if (!go && Assets::FindFile("prefabs", name).empty())
    line += " (no such file under " + (Assets::Root() / "prefabs").string() + ")";
  Assets::ReportError(line);
  return nullptr;
}

}  // namespace engine::detail
