#pragma once
// A request to show an interface screen (see ManagerCanvas).
#include <string>

#include "TaskDelegate.h"

namespace Stellkit {

struct DataCanvas {
  std::string nameCanvas;         // resource name of the screen template
  int layerCustom = -1;           // negative: the template canvas's own sort order
  bool loadAsync = true;          // load the template in the background
  Quorvane::object dataCustom;    // handed to the screen's CanvasBase
};

}  // namespace Stellkit
