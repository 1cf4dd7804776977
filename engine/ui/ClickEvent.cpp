#include "engine/ui/ClickEvent.h"

#include <map>
#include <mutex>

#include "engine/DataAsset.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {
namespace {

struct Methods {
  std::mutex mutex;
  std::map<std::pair<const TypeInfo*, std::string>, EventMethods::Fn> table;
};
Methods& M() {
  static Methods m;
  return m;
}

const TypeInfo* TypeOfObject(const Object* o) {
  if (auto* c = dynamic_cast<const Component*>(o)) return &c->GetType();
  if (auto* d = dynamic_cast<const DataAsset*>(o)) return &d->GetType();
  return nullptr;
}

}  // namespace

void EventMethods::Register(const TypeInfo& type, std::string name, Fn fn) {
  std::lock_guard lock(M().mutex);
  M().table[{&type, std::move(name)}] = fn;
}

EventMethods::Fn EventMethods::Find(const TypeInfo& type, std::string_view name) {
  std::lock_guard lock(M().mutex);
  for (const TypeInfo* t = &type; t; t = t->base) {
    auto it = M().table.find(std::pair<const TypeInfo*, std::string>{t, std::string(name)});
    if (it != M().table.end()) return it->second;
  }
  return nullptr;
}

Object* EventMethods::ResolveTarget(Object* target, std::string_view method, Fn* fn) {
  *fn = nullptr;
  if (!target) return nullptr;
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    for (const auto& c : go->components()) {
      if (c->IsDestroyPending()) continue;
      if (Fn f = Find(c->GetType(), method)) {
        *fn = f;
        return c.get();
      }
    }
    return nullptr;
  }
  if (const TypeInfo* type = TypeOfObject(target)) {
    *fn = Find(*type, method);
    return *fn ? target : nullptr;
  }
  return nullptr;
}

void ClickEvent::Invoke() {
  const std::shared_ptr<Signal<>> runtime = runtime_;
  // A copy: a call may rewire this event (or destroy its owner) while it runs.
  const std::vector<PersistentCall> calls = [&] {
    std::vector<PersistentCall> v;
    CopyContext none;
    CopyValue(persistentCalls, v, none);
    return v;
  }();
  for (const auto& call : calls) {
    Object* target = call.target.get();
    if (!target) continue;  // wired to an object that is gone: nothing to call
    EventMethods::Fn fn = nullptr;
    Object* receiver = EventMethods::ResolveTarget(target, call.method, &fn);
    if (!receiver) {
      Log::Error("event call \"" + call.method + "\" not found on " + target->name, target);
      continue;
    }
    fn(receiver);
  }
  runtime->Dispatch();
}

void FieldCodec<ClickEvent>::Read(const Json& j, ClickEvent& v, ReadContext& ctx) {
  ReadValue(j, v.persistentCalls, ctx);
  // Objects of a file are all built before fields are read, so a wrong method name can be
  // reported here, with the file and member, rather than at the first click.
  for (size_t i = 0; i < v.persistentCalls.size(); ++i) {
    const PersistentCall& call = v.persistentCalls[i];
    ReadContext::Scope s(ctx, "[" + std::to_string(i) + "]");
    if (call.method.empty()) {
      ctx.Error("method: missing");
      continue;
    }
    Object* target = call.target.get();
    if (!target) continue;
    EventMethods::Fn fn = nullptr;
    if (!EventMethods::ResolveTarget(target, call.method, &fn))
      ctx.Error("method: \"" + call.method + "\" is not an event method of " + target->name);
  }
}

}  // namespace engine
