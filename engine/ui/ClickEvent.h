#pragma once
// The event a control raises: calls wired in assets (target object + method name) and
// listeners added in code. Invoke runs the wired calls in order, then the code listeners.
//
// Wired calls reach only methods a type registered for events (ENGINE_EVENT_METHOD), so an
// asset can name what a designer may wire and nothing else. In an asset:
//   "onClick": [{"target": 12, "method": "NextLevel"}]
// where the target is an object (the first of its components with that method is called) or
// a component ({"ref": 12, "component": "UIManager"}).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"
#include "engine/Signal.h"

namespace engine {

class EventMethods {
 public:
  using Fn = void (*)(Object*);
  static void Register(const TypeInfo& type, std::string name, Fn fn);
  // Looks through the type and its bases.
  static Fn Find(const TypeInfo& type, std::string_view name);
  // The component (or object) that answers `method` on `target`, with the method; null if none.
  static Object* ResolveTarget(Object* target, std::string_view method, Fn* fn);
};

struct PersistentCall {
  ENGINE_RECORD(PersistentCall, target, method)
  Ref<Object> target;
  std::string method;
};

class ClickEvent {
 public:
  ClickEvent() = default;
  ClickEvent(const ClickEvent&) = delete;
  ClickEvent& operator=(const ClickEvent&) = delete;

  std::vector<PersistentCall> persistentCalls;

  template <class R, class M>
  void AddListener(R* receiver, M method) {
    runtime_->AddListener(receiver, method);
  }
  template <class R, class M>
  void RemoveListener(R* receiver, M method) {
    runtime_->RemoveListener(receiver, method);
  }
  void AddListener(void* receiver, Signal<>::FreeFn fn) { runtime_->AddListener(receiver, fn); }
  void RemoveListener(void* receiver, Signal<>::FreeFn fn) { runtime_->RemoveListener(receiver, fn); }
  // Removes the listeners added in code; wired calls stay.
  void RemoveAllListeners() { runtime_->RemoveAllListeners(); }
  size_t ListenerCount() const { return runtime_->ListenerCount(); }

  // Safe when a call destroys the event's owner at once: the raise runs on to its end.
  void Invoke();

 private:
  // Shared so that a raise keeps the list alive when a listener destroys the owning control.
  std::shared_ptr<Signal<>> runtime_ = std::make_shared<Signal<>>();
};

template <>
struct FieldCodec<ClickEvent> {
  static void Read(const Json& j, ClickEvent& v, ReadContext& ctx);
  static Json Write(const ClickEvent& v, WriteContext& ctx) { return WriteValue(v.persistentCalls, ctx); }
  // Copies carry the wired calls (remapped into the copy); listeners added in code stay behind.
  static void Copy(const ClickEvent& src, ClickEvent& dst, CopyContext& ctx) {
    CopyValue(src.persistentCalls, dst.persistentCalls, ctx);
  }
};

}  // namespace engine

// In the type's .cpp, next to ENGINE_REGISTER_TYPE: lets assets wire events to Type::Method().
// Type is pasted into a name as well, so it is a plain class name and cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ENGINE_EVENT_METHOD(Type, Method)                                                   \
  static const bool engine_event_##Type##_##Method [[maybe_unused]] =                       \
      (::engine::EventMethods::Register(Type::StaticType(), #Method,                         \
                                        [](::engine::Object* o_) { static_cast<Type*>(o_)->Method(); }), \
       true);
// NOLINTEND(bugprone-macro-parentheses)
