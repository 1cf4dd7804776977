/*
 * Keeps debug pages in one process-wide list, found by category and name or by id. Register adds
 * or updates a page, Categories and All return copies for display, and Invoke looks an action up
 * by its label and runs it.
 */
#include "engine/DebugOptions.h"

#include <algorithm>

namespace engine {
namespace {

struct Registry {
  std::vector<DebugOptionsPage> pages;
  uint64_t nextId = 1;
};

Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

uint64_t DebugOptions::Register(std::string category, std::string name, std::vector<DebugAction> actions) {
  auto& r = Reg();
  for (auto& p : r.pages)
    if (p.category == category && p.name == name) {
      // The page keeps its id and its place, so an id from the earlier registration stays valid.
      p.actions = std::move(actions);
      return p.id;
    }
  r.pages.push_back({r.nextId++, std::move(category), std::move(name), std::move(actions)});
  return r.pages.back().id;
}

void DebugOptions::Unregister(uint64_t id) {
  std::erase_if(Reg().pages, [id](const DebugOptionsPage& p) { return p.id == id; });
}

std::vector<std::string> DebugOptions::Categories() {
  std::vector<std::string> out;
  for (const auto& p : Reg().pages)
    if (std::find(out.begin(), out.end(), p.category) == out.end()) out.push_back(p.category);
  return out;
}

std::vector<DebugOptionsPage> DebugOptions::All() {
  std::vector<DebugOptionsPage> out;
  // Pages registered under A, B, A come out as A, A, B.
  for (const auto& c : Categories())
    for (const auto& p : Reg().pages)
      if (p.category == c) out.push_back(p);
  return out;
}

bool DebugOptions::Invoke(const std::string& category, const std::string& name, const std::string& label) {
  std::function<void()> run;
  // The search does not stop at a match, so among equal labels the last one runs.
  for (const auto& p : Reg().pages)
    if (p.category == category && p.name == name)
      for (const auto& a : p.actions)
        if (a.label == label) run = a.run;
  // Also reached when the matching action holds an empty function.
  if (!run) return false;
  run();  // a copy: the operation may re-register its own page
  return true;
}

// nextId is kept, so an old id cannot match a page registered later.
void DebugOptions::Clear() { Reg().pages.clear(); }

}  // namespace engine
