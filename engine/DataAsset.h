#pragma once
// Data assets: objects outside the scene, one instance per asset per process, loaded by name
// from assets/data (or the resources folder). They get enabling, disabling and validation
// hooks like components, and declare their fields with ENGINE_DATA_ASSET.
#include "engine/Object.h"
#include "engine/Reflection.h"

namespace engine {

class DataAsset : public Object {
 public:
  static const TypeInfo& StaticType();
  virtual const TypeInfo& GetType() const = 0;
  virtual void ReadFields(const Json& /*j*/, ReadContext& /*ctx*/) {}
  virtual void WriteFields(Json& /*j*/, WriteContext& /*ctx*/) const {}
  template <class V> void ReflectFields(V&) {}

  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnValidate() {}
};

}  // namespace engine

#define ENGINE_DATA_ASSET(Type, Base, ...) \
  ENGINE_REFLECT_BODY(Type, Base __VA_OPT__(, ) __VA_ARGS__) \
                                           \
 public:
