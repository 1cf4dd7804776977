/*
 * Injects components whenever SceneManager reports a built scene. The first Current() call creates
 * the container and adds the listener.
 */
#include "engine/Container.h"

#include "engine/SceneManager.h"

namespace engine {

Container& Container::Current() {
  static Container* c = [] {
    auto* container = new Container();  // process lifetime, like the scene manager
    SceneManager::sceneBuilt().AddListener(container, &Container::OnSceneBuilt);
    return container;
  }();
  return *c;
}

void Container::OnSceneBuilt(Scene&) { InjectScene(); }

void Container::InjectScene() {
  SceneManager::ForEachObject([this](GameObject* go) {
    for (const auto& c : go->components()) c->InjectFields(*this);
  });
}

// Both must be emptied: Resolve falls back to order_ when bindings_ has no match.
void Container::Clear() {
  bindings_.clear();
  order_.clear();
}

}  // namespace engine
