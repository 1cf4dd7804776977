#pragma once
// Interface screens on numbered layers. Anyone raises CallCanvasShow with a DataCanvas; the one
// manager loads the named template (blocking or in the background), picks its layer (the
// template canvas's sort order, or the request's layer), clears that layer, puts a copy there,
// lets CallCanvasCreated's listeners prepare it, hands the request's data to its CanvasBase and
// shows it. A layer holds one screen: showing another on it removes the old one. Layers 0..10
// exist from the start, more are made on demand and none is ever removed.
#include <vector>

#include "ActionSortedSingle.h"
#include "BaseM.h"
#include "DataCanvas.h"
#include "engine/GameObject.h"
#include "engine/async/Task.h"
#include "engine/ui/RectTransform.h"

namespace Stellkit {

class ManagerCanvas : public BaseM {
  ENGINE_COMPONENT(ManagerCanvas, BaseM, layerTemplate)

  static inline Quorvane::ActionSortedSingle<DataCanvas> CallCanvasShow{DataCanvas{}};
  static inline Quorvane::ActionSortedSingle<engine::GameObject*> CallCanvasCreated{nullptr};
  static inline engine::Ref<ManagerCanvas> ins;

  engine::Ref<engine::RectTransform> layerTemplate;
  std::vector<engine::Ref<engine::RectTransform>> layers;

  bool TryRegister(bool doRegister) override;
  // Makes sure layers 0..count exist.
  void IncreaseLayers(int count);
  engine::Task<void> ListenShowCanvas(DataCanvas dataCanvas);
};

}  // namespace Stellkit
