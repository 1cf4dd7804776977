/*
 * Component lookups through the owning object, and the enabled switch and named calls of
 * behaviours. The lookups go through gameObject_, which is null until an owner is set. Enabled
 * changes and scheduled calls are passed to SceneManager with the behaviour itself as the key, so
 * no timer state is kept here.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/StructureVersion.h"

namespace engine {

const TypeInfo& Component::StaticType() { return TypeOf<Component>("Component", nullptr); }
const TypeInfo& Behaviour::StaticType() { return TypeOf<Behaviour>("Behaviour", &Component::StaticType()); }
const TypeInfo& MonoBehaviour::StaticType() { return TypeOf<MonoBehaviour>("MonoBehaviour", &Behaviour::StaticType()); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
// Needs an owner: a returned reference has no null case.
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_ && gameObject_->tag == t; }

bool Component::isActiveAndEnabled() const {
  return gameObject_ && gameObject_->activeInHierarchy() && enabled() && !destroyRequested_;
}

void Behaviour::SetEnabled(bool value) {
  // Setting the same value again must not bump the version or notify the scene manager.
  if (enabled_ == value) return;
  // Stored before the notification, so isActiveAndEnabled() already gives the new answer there.
  enabled_ = value;
  StructureVersion::Bump();
  SceneManager::OnEnabledChanged(this);
}

void Behaviour::Invoke(const std::string& methodName, std::function<void()> call, float delay) {
  SceneManager::ScheduleCall(this, methodName, std::move(call), delay, 0.0f);
}
void Behaviour::InvokeRepeating(const std::string& methodName, std::function<void()> call, float delay, float rate) {
  // A rate of zero or below becomes 0, the value Invoke passes.
  SceneManager::ScheduleCall(this, methodName, std::move(call), delay, rate > 0 ? rate : 0.0f);
}
void Behaviour::CancelInvoke(const std::string& methodName) { SceneManager::CancelCalls(this, &methodName); }
void Behaviour::CancelInvoke() { SceneManager::CancelCalls(this, nullptr); }
bool Behaviour::IsInvoking(const std::string& methodName) const { return SceneManager::HasCall(this, methodName); }

}  // namespace engine
