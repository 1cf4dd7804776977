#pragma once
#include <utility>
#include <vector>

struct ImFont;

namespace engine::window {

// Interface fonts: DejaVu baked at a few sizes; text is drawn from the nearest larger one.
struct UiFonts {
  std::vector<std::pair<float, ImFont*>> sizes;  // ascending
  ImFont* ForSize(float pixels) const;
};

}  // namespace engine::window
