#pragma once
// Gathers what the scene shows into a draw list: every enabled camera (by depth) as a view,
// every enabled mesh renderer as a mesh in its material's colour. Reads the scene only, so it
// runs (and is tested) without a GL context.
//
// Shaders the renderer knows by name: "Gate", whose float "_Float1" is how open the gate is
// (1 its colour, 0 closed: grey and faint). Every other shader draws the material's colour.
#include "engine/window/DrawList.h"

namespace engine::window {

void CollectScene(DrawList& list, int screenWidth, int screenHeight);

}  // namespace engine::window
