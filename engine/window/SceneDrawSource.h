#pragma once
// Gathers what the scene shows into a draw list: every enabled camera (by depth) as a view,
// every enabled mesh renderer as a mesh in its material's colour. Reads the scene only, so it
// runs (and is tested) without a GL context.
#include "engine/window/DrawList.h"

namespace engine::window {

void CollectScene(DrawList& list, int screenWidth, int screenHeight);

}  // namespace engine::window
