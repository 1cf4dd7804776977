/*
 * Builds game objects, attaches their components and looks objects up by name or tag. The
 * constructor installs the Transform itself, while later components go through Attach, which links
 * the owner and then notifies SceneManager. Placement, traversal and the effect of an active
 * change are delegated to SceneManager.
 */
#include "engine/GameObject.h"

#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/StructureVersion.h"

namespace engine {

GameObject::GameObject() {
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  // Handle() is already valid here because the Object base constructor has taken the slot.
  t->gameObjectHandle_ = Handle();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  GameObject* go = SceneManager::CreateDetached(std::move(name));
  SceneManager::Place(go, parent);
  return go;
}

GameObject* GameObject::Find(std::string_view name) {
  GameObject* found = nullptr;
  SceneManager::ForEachObject([&](GameObject* go) {
    // The walk is not cut short on a hit; the !found test keeps the first match.
    if (!found && go->activeInHierarchy() && go->name == name) found = go;
  });
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  SceneManager::ForEachObject([&](GameObject* go) {
    if (!found && go->activeInHierarchy() && go->tag == tag) found = go;
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  SceneManager::ForEachObject([&](GameObject* go) {
    if (go->activeInHierarchy() && go->tag == tag) out.push_back(go);
  });
  return out;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  // Stored before the call so that SceneManager sees the new value.
  activeSelf_ = value;
  SceneManager::OnActiveChanged(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner must be set before OnComponentAdded receives the component.
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  StructureVersion::Bump();
  SceneManager::OnComponentAdded(raw);
}

Component* GameObject::AddComponentByType(const TypeInfo& type) {
  // Checked before create() because the static_cast below relies on the type being a component.
  if (!type.create || !type.isComponent) {
    Log::Error("AddComponent: " + type.name + " cannot be created", this);
    return nullptr;
  }
  auto* c = static_cast<Component*>(type.create());
  Attach(std::unique_ptr<Component>(c));
  return c;
}

}  // namespace engine
