#pragma once
// A reference to an engine object that must implement the interface TypeObject. The serializer
// stores the plain reference; every serializer pass looks at the target through the interface
// again and reports a target that does not implement it.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"

namespace Stellkit {

// The qualified name of a type, as written in the source ("Game::IDamage").
template <class T>
std::string FullTypeName() {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}

template <class TypeObject>
class SerializedRef {
  ENGINE_RECORD(SerializedRef, target)

  SerializedRef() = default;
  explicit SerializedRef(engine::Object* value) { Target(value); }

  // The target seen through the interface; none when it does not implement it or is gone.
  TypeObject* Value() const { return target ? targetType : nullptr; }

  // Serializer notifications: both look at the current target again.
  void OnBeforeSerialize() { Target(target.get()); }
  void OnAfterDeserialize() { Target(target.get()); }

  engine::Object* Target() const { return target.get(); }
  void Target(engine::Object* value) {
    target = value;
    targetType = value ? dynamic_cast<TypeObject*>(value) : nullptr;
    if (!targetType) engine::Log::Warning("This Object Does Not Implement:" + FullTypeName<TypeObject>(), value);
  }

 private:
  TypeObject* targetType = nullptr;
  engine::Ref<engine::Object> target;
};

}  // namespace Stellkit

template <class I>
struct engine::FieldCodec<Stellkit::SerializedRef<I>> {
  using R = Stellkit::SerializedRef<I>;
  static void Read(const Json& j, R& r, ReadContext& ctx) {
    ReadReflected(r, j, ctx);
    r.OnAfterDeserialize();
  }
  static Json Write(const R& r, WriteContext& ctx) {
    const_cast<R&>(r).OnBeforeSerialize();
    return WriteReflected(const_cast<R&>(r), ctx);
  }
  static void Copy(const R& src, R& dst, CopyContext& ctx) {
    Object* o = const_cast<Object*>(static_cast<const Object*>(src.Target()));
    dst.Target(ctx.Remap(o));
  }
};
