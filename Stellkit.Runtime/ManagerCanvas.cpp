/*
 * Serves requests to show a screen: one registered manager listens, and a coroutine per request
 * loads the template, settles the layer number, empties that layer, makes an inactive copy in it,
 * awaits the listeners of the created event, then passes on the data and switches the copy on.
 * Requests share `layers`, where the index is the layer number. Scene objects may be destroyed
 * while the coroutine waits, so it holds them in Refs and tests these again after resuming.
 */
#include "ManagerCanvas.h"

#include <functional>
#include <memory>
#include <stdexcept>

#include "CanvasBase.h"
#include "ExtTask.h"
#include "ExtTransform.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"

using engine::GameObject;
using engine::Log;

namespace Stellkit {

ENGINE_REGISTER_TYPE(ManagerCanvas)

bool ManagerCanvas::TryRegister(bool doRegister) {
  const Quorvane::Core::TaskDelegate<DataCanvas> listener(this, &ManagerCanvas::ListenShowCanvas);
  // Tested before doRegister, so that a duplicate being unregistered can neither clear `ins` nor
  // remove the listener of the manager in use.
  if (ins && ins.get() != this) {
    // A second manager never works.
    engine::Destroy(gameObject());
    return false;
  }
  if (!doRegister) {
    // The manager is going: stop taking requests.
    CallCanvasShow.Register(false, listener, "Client", 0, false);
    ins.reset();
    return false;
  }
  ins = this;
  engine::DontDestroyOnLoad(gameObject());
  if (layerTemplate) layerTemplate->gameObject()->SetActive(false);
  IncreaseLayers(10);
  CallCanvasShow.Register(doRegister, listener, "Client", 0, false);
  return doRegister;
}

void ManagerCanvas::IncreaseLayers(int count) {
  if (!layerTemplate) return;
  // The bound is inclusive because count is a layer number: with layers 0..10 present, a count of
  // 12 adds Layer_11 and Layer_12, and a count of 10 adds none.
  for (int i = static_cast<int>(layers.size()); i <= count; ++i) {
    GameObject* layer = engine::Instantiate(layerTemplate->gameObject(), transform());
    layer->name = "Layer_" + std::to_string(i);
    // TryRegister switched the template off, so its copy starts inactive.
    layer->SetActive(true);
    layers.emplace_back(layer->GetComponent<engine::RectTransform>());
  }
}

engine::Task<void> ManagerCanvas::ListenShowCanvas(DataCanvas dataCanvas) {
  const engine::Ref<ManagerCanvas> self = this;
  if (canDebug) Log::Info(gameObject()->name + ":ListenShowCanvas:" + dataCanvas.nameCanvas, this);

  engine::Object* loaded = nullptr;
  if (dataCanvas.loadAsync) {
    engine::Resources::UnloadUnusedAssets();
    struct Load {
      bool done = false;
      engine::Ref<engine::Object> result;
    };
    // Shared by the callback and the wait condition, so the callback still has a valid place to
    // write if the coroutine has ended first.
    auto load = std::make_shared<Load>();
    // Named locals, not temporaries: the compiler mishandles capturing lambdas converted to
    // std::function inside a coroutine's full-expressions (they are destroyed twice).
    std::function<void(engine::Object*)> onLoaded = [load](engine::Object* o) {
      load->result = o;
      load->done = true;
    };
    std::function<bool()> loadedYet = [load] { return load->done; };
    engine::Resources::LoadAsync(dataCanvas.nameCanvas, std::move(onLoaded));
    co_await Quorvane::ExtTask::WaitUntil(std::move(loadedYet), 100);
    loaded = load->result.get();
  } else {
    loaded = engine::Resources::Load(dataCanvas.nameCanvas);
    co_await Quorvane::ExtTask::WaitSeconds(0.0f);
  }
  if (!self) co_return;  // the manager went away meanwhile

  if (!loaded) {
    Log::Error(gameObject()->name + ":originalNotFound:" + dataCanvas.nameCanvas, this);
    co_return;
  }
  // An asset of another kind casts to null and throws below, while a missing one was only logged.
  engine::Ref<GameObject> original = dynamic_cast<GameObject*>(loaded);
  if (!original) throw std::runtime_error(dataCanvas.nameCanvas + " is not a scene-object template");
  if (canDebug) Log::Info(original->name + ":Loaded", original.get());

  int layer = 0;
  if (auto* c = original->GetComponentInChildren<engine::Canvas>(true)) layer = c->sortingOrder;
  // A template with sort order 3 goes to layer 5 if layerCustom is 5, and stays on 3 if
  // layerCustom is -1; 0 counts as a real choice.
  if (dataCanvas.layerCustom >= 0) layer = dataCanvas.layerCustom;
  // Layers are numbered from 0; a negative sort order names none (checked before the template
  // is touched, so a refused request leaves it as it was).
  if (layer < 0)
    throw std::runtime_error(original->name + ": canvas sort order " + std::to_string(layer) +
                             " is not a layer; give the template a sort order of 0 or more, or the request a layerCustom");
  original->SetActive(false);  // so that the copy is made inactive
  IncreaseLayers(layer);
  if (layer >= static_cast<int>(layers.size()) || !layers[static_cast<size_t>(layer)])
    throw std::runtime_error(gameObject()->name + ": no layer " + std::to_string(layer) + " (layer template missing)");
  engine::Transform* layerTransform = layers[static_cast<size_t>(layer)]->transform();
  // Must come before the copy is made, as it destroys every child of the layer.
  ExtTransform::DestroyChildren(layerTransform);

  engine::Ref<GameObject> copy = engine::Instantiate(original.get(), layerTransform);
  co_await CallCanvasCreated.Invoke(copy.get(), viewId, false);
  if (original) original->SetActive(true);
  if (!self || !copy) co_return;

  // Keeps the copy's sort order equal to its layer when layerCustom overrode the template's.
  if (auto* c = copy->GetComponentInChildren<engine::Canvas>(true)) c->sortingOrder = layer;
  else if (engine::Application::isEditor && canDebug) Log::Warning(original->name + ":Has not canvas component", this);

  // The screen gets its data before it is registered, and both happen while the copy is still
  // inactive.
  if (auto* screen = copy->GetComponentInChildren<CanvasBase>(true)) {
    screen->CustomData(dataCanvas.dataCustom);
    screen->IsRegistered(true);
  } else if (engine::Application::isEditor && canDebug) {
    Log::Warning(original->name + ":Inherit from CanvasBase for better usage", this);
  }
  copy->SetActive(true);
}

}  // namespace Stellkit
