#pragma once
// A link to a template that is built when it is first asked for, not when the file naming it
// loads. A list of many large templates of which a run plays one at a time (the levels) would
// otherwise build them all at start.
//
// In an asset file it is written like a template reference: "Level_1" or {"prefab": "Level_1"}.
// Reading it only checks that the template's file exists (a missing one is reported then, as a
// reference would be); the template is read, built and kept by the asset store on the first
// get(). A template that does not build, or whose root lacks the component, is reported once,
// in one line naming the file and member that linked it and the load error behind it, and the
// link reads as none from then on.
#include <string>
#include <type_traits>

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace engine {

namespace detail {
// Builds (or finds) template `name` for a link read at `where`; null, reported once through
// the asset store's errors, when it does not build or its root has no `componentType`.
GameObject* LoadLinkedTemplate(const std::string& name, const std::string& where, const TypeInfo& componentType);
}  // namespace detail

template <class T>
class LazyTemplate {
  static_assert(std::is_base_of_v<Component, T>, "a lazy template link names the component on the template's root");

 public:
  LazyTemplate() = default;
  // `where` names the file and member for the load message ("assets/data/LevelData.json: fields.levelTemplates[3]").
  explicit LazyTemplate(std::string name, std::string where = {}, bool missing = false)
      : name_(std::move(name)), where_(std::move(where)), failed_(missing), missing_(missing) {}

  const std::string& name() const { return name_; }
  const std::string& where() const { return where_; }
  // True when the file was not there when the link was read: known without building anything.
  bool missing() const { return missing_; }
  // Whether the template is built and still alive (nothing is loaded to answer).
  bool loaded() const { return static_cast<bool>(cached_); }

  // The template's root component, built on the first call.
  T* get() const {
    if (T* t = cached_.get()) return t;
    if (failed_ || name_.empty()) return nullptr;
    GameObject* go = detail::LoadLinkedTemplate(name_, where_, T::StaticType());
    T* t = go ? go->GetComponent<T>() : nullptr;
    if (!t) failed_ = true;
    cached_ = t;
    return t;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::string name_;
  std::string where_;
  mutable Ref<T> cached_;
  mutable bool failed_ = false;
  bool missing_ = false;
};

template <class T>
struct FieldCodec<LazyTemplate<T>> {
  static void Read(const Json& j, LazyTemplate<T>& v, ReadContext& ctx) {
    if (j.is_null()) {
      v = LazyTemplate<T>();
      return;
    }
    const Json* name = &j;
    if (j.is_object())
      if (auto p = j.find("prefab"); p != j.end()) name = &*p;
    if (!name->is_string()) {
      ctx.Error("expected a template name (\"Level_1\" or {\"prefab\": \"Level_1\"})");
      return;
    }
    const std::string n = name->get<std::string>();
    const std::string where = ctx.file.empty() ? ctx.Where() : ctx.file + ": " + ctx.Where();
    const bool missing = Assets::FindFile("prefabs", n).empty();
    if (missing) ctx.Error("asset \"" + n + "\" not found");
    v = LazyTemplate<T>(n, where, missing);
  }
  static Json Write(const LazyTemplate<T>& v, WriteContext&) {
    if (v.name().empty()) return nullptr;
    return v.name();
  }
  static void Copy(const LazyTemplate<T>& src, LazyTemplate<T>& dst, CopyContext&) { dst = src; }
};

}  // namespace engine
