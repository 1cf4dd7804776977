#pragma once
// Registry of debug option pages for the in-app debug console. A page is an object's set of
// named public operations, grouped by category; the console lists the categories and shows
// each operation as a button. The registry knows nothing about drawing: the windowed host
// reads All() and calls Invoke when a button is pressed. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct DebugAction {
  std::string label;
  std::function<void()> run;
};

struct DebugOptionsPage {
  uint64_t id = 0;
  std::string category;
  std::string name;
  std::vector<DebugAction> actions;
};

class DebugOptions {
 public:
  // Adds a page; registering (category, name) again replaces that page's actions.
  static uint64_t Register(std::string category, std::string name, std::vector<DebugAction> actions);
  static void Unregister(uint64_t id);
  // Pages in category order (first registration of each category), then registration order.
  static std::vector<DebugOptionsPage> All();
  static std::vector<std::string> Categories();
  // Runs one operation; false when there is no such page or label.
  static bool Invoke(const std::string& category, const std::string& name, const std::string& label);
  static void Clear();
};

}  // namespace engine
