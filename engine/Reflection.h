/*
 * Builds reading, writing and copying of objects at compile time from one field list per type. The
 * macros generate ReflectFields, which calls a visitor with the name and a reference for each
 * listed field; ReadReflected, WriteReflected and CopyReflected supply the visitors and pass each
 * field to FieldCodec. FieldCodec picks the code by field type and calls itself again for vector
 * elements, map values and nested records. One context object travels by reference through that
 * recursion and carries the error path, the reference resolver or the map from originals to
 * copies. TypeOf describes an engine type once and registers it, which ENGINE_REGISTER_TYPE forces
 * to happen at start-up.
 */
#pragma once
// Reflection: each type declares its fields once, and the declaration drives loading from
// JSON assets, saving, and the deep copy of Instantiate.
//
//   class Gate : public engine::MonoBehaviour {
//     ENGINE_COMPONENT(Gate, engine::MonoBehaviour, _gateSlider, type, Amount)
//     Ref<GateSlider> _gateSlider; GateType type{}; float Amount = 0;
//   };
//   ENGINE_REGISTER_TYPE(Gate)   // in Gate.cpp: makes "Gate" creatable by name
//
// A record (plain struct saved inside lists) declares ENGINE_RECORD(Type, fields...).
// The copy path visits fields directly; it never goes through JSON text.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/Color.h"
#include "engine/Ref.h"

namespace engine {

using Json = nlohmann::ordered_json;
// Names alone are enough here; the templates below that look inside these classes need the full
// definitions only where they are instantiated.
class Object;
class GameObject;
class Component;
class DataAsset;

// ---------------------------------------------------------------- type registry
struct TypeInfo {
  std::string name;                      // the name used in asset files ("Gate")
  // Null at the root of the hierarchy, which is what ends the walk in IsA.
  const TypeInfo* base = nullptr;
  std::function<Object*()> create;       // empty for abstract types
  // Tests a live object with dynamic_cast, whereas IsA compares two descriptions and needs no
  // object.
  bool (*isInstance)(const Object*) = nullptr;
  bool hasUpdate = false;
  bool hasLateUpdate = false;
  bool isComponent = false;
  bool isDataAsset = false;
  // A type counts as being itself. Comparing addresses is enough because TypeOf makes one TypeInfo
  // per type; a copied TypeInfo would not match.
  bool IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
};

class TypeRegistry {
 public:
  static void Register(const TypeInfo* info);
  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();
};

// ---------------------------------------------------------------- contexts
struct ReadContext;

// Resolves a reference value found in an asset file (a local id, a template, an asset).
// `adapt` turns whatever the reference names (an object or a component) into the wanted type.
struct RefRequest {
  // FieldCodec passes AdaptRef for the type the field points to, so the resolver can convert what
  // it found without knowing that type.
  Object* (*adapt)(Object*) = nullptr;
  bool wantsAsset = false;
  std::string_view typeName;
};
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // The caller casts the result to the wanted type with static_cast and no check. An
  // implementation must therefore return null or an object that request.adapt has already
  // converted.
  virtual Object* Resolve(const Json& value, const RefRequest& request, ReadContext& ctx) = 0;
};

struct ReadContext {
  std::string file;                        // for messages
  std::vector<std::string> path;           // member path, for messages
  // Not owned. When null, messages are dropped and reading goes on as usual.
  std::vector<std::string>* errors = nullptr;
  // Not owned. When null, a JSON null still clears a reference, but any other reference value is
  // reported as an error.
  RefResolver* resolver = nullptr;
  // Nested records are read with the same context, so this setting covers them as well.
  bool reportUnknownMembers = true;

  std::string Where() const;
  void Error(const std::string& message);  // "file: a.b.c: message"
  // Adds one path step for the lifetime of the object. The destructor removes it, so the early
  // returns in the readers cannot leave a stale step that would mislabel later errors.
  struct Scope {
    ReadContext& c;
    Scope(ReadContext& ctx, std::string member) : c(ctx) { c.path.push_back(std::move(member)); }
    ~Scope() { c.path.pop_back(); }
  };
};

struct WriteContext {
  // How a reference is written; default: {"asset": name} for assets, null otherwise.
  std::function<Json(const Object*)> writeRef;
};

struct CopyContext {
  std::unordered_map<const Object*, Object*> map;  // original -> copy, inside the copied tree
  // A link to something inside the copied tree moves to its copy, and a link to anything outside
  // stays on the original. The map must hold all pairs before fields are copied, because an object
  // not entered yet is treated as lying outside.
  Object* Remap(Object* original) const {
    if (!original) return nullptr;
    auto it = map.find(original);
    return it == map.end() ? original : it->second;
  }
};

// ---------------------------------------------------------------- enums by name (optional)
template <class E>
struct EnumNames {
  // Enums without a specialisation are read from whole numbers only.
  static constexpr bool defined = false;
};
// Use it at global scope, since it specialises a template of namespace engine, and before anything
// reads a field of type E. List the names in enumerator order from 0: ENGINE_ENUM_NAMES(Side,
// Left, Right) makes "Right" read as 1. The text is split once, on first use.
#define ENGINE_ENUM_NAMES(E, ...)                                        \
  template <>                                                            \
  struct engine::EnumNames<E> {                                          \
    static constexpr bool defined = true;                                \
    static const std::vector<std::string>& names() {                     \
      static const std::vector<std::string> n = engine::SplitEnumNames(#__VA_ARGS__); \
      return n;                                                          \
    }                                                                    \
  };
std::vector<std::string> SplitEnumNames(const char* list);

// ---------------------------------------------------------------- field codecs
template <class T>
concept IsRecord = requires { T::engine_is_record_; };

template <class T>
Object* AdaptRef(Object* o);  // defined in GameObject.h
// The base test needs the full definition of T, so a forward declaration of the target is not
// enough where a Ref field is read.
template <class T>
inline constexpr bool kRefToAsset = std::is_base_of_v<DataAsset, T>;

namespace detail {
// Depends on a template parameter, so the static_assert that uses it fires only when an
// unsupported type really reaches that branch, not whenever the header is parsed.
template <class> inline constexpr bool always_false = false;
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {
  using value_type = T;
};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {
  using type = T;
};
// Only maps keyed by std::string match, because the members of a JSON object are named by strings.
template <class T> struct IsStringMap : std::false_type {};
template <class T> struct IsStringMap<std::map<std::string, T>> : std::true_type {
  using value_type = T;
};
}  // namespace detail

// Declared ahead so that ReadValue, WriteValue and CopyValue can name it, while its own body calls
// those three for nested values.
template <class T>
struct FieldCodec;

template <class T>
void ReadValue(const Json& j, T& value, ReadContext& ctx) {
  FieldCodec<T>::Read(j, value, ctx);
}
template <class T>
Json WriteValue(const T& value, WriteContext& ctx) {
  return FieldCodec<T>::Write(value, ctx);
}
template <class T>
void CopyValue(const T& src, T& dst, CopyContext& ctx) {
  FieldCodec<T>::Copy(src, dst, ctx);
}

void ReadFloat(const Json& j, double& out, ReadContext& ctx);
void ReadInteger(const Json& j, int64_t& out, int64_t lo, int64_t hi, ReadContext& ctx);
void ReadVecN(const Json& j, float* out, int n, ReadContext& ctx);
void ReadQuat(const Json& j, glm::quat& out, ReadContext& ctx);
void ReadColor(const Json& j, Color& out, ReadContext& ctx);
void ReadEnumValue(const Json& j, int64_t& out, const std::vector<std::string>* names, ReadContext& ctx);

// Read, Write and Copy are each one if constexpr chain, so only the branch for T is compiled. A
// new kind of field needs a branch in Read and in Write, where the chain ends in a compile error;
// Copy ends in plain assignment, which suits values that hold no references.
template <class T>
struct FieldCodec {
  static void Read(const Json& j, T& v, ReadContext& ctx) {
    // Has to come before the integral branch, because bool is an integral type too and would be
    // read as a number there. Whole numbers are also accepted: 0 is false, others are true.
    if constexpr (std::is_same_v<T, bool>) {
      if (j.is_boolean()) v = j.get<bool>();
      else if (j.is_number_integer()) v = j.get<int64_t>() != 0;
      else ctx.Error("expected true or false");
    } else if constexpr (std::is_enum_v<T>) {
      // Starts from the current value, so that when ReadEnumValue reports an error the cast below
      // puts the same value back. The integer and float branches work the same way.
      int64_t raw = static_cast<int64_t>(v);
      const std::vector<std::string>* names = nullptr;
      if constexpr (EnumNames<T>::defined) names = &EnumNames<T>::names();
      ReadEnumValue(j, raw, names, ctx);
      v = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
      int64_t raw = static_cast<int64_t>(v);
      // The range comes from the field type, so a uint8_t accepts 0 to 255 and reports 300. The
      // upper end is capped at INT64_MAX because the largest uint64_t would turn into -1 as an
      // int64_t and refuse every value.
      ReadInteger(j, raw, static_cast<int64_t>(std::numeric_limits<T>::lowest()),
                  static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<T>::max(), INT64_MAX)), ctx);
      v = static_cast<T>(raw);
    } else if constexpr (std::is_floating_point_v<T>) {
      double d = static_cast<double>(v);
      ReadFloat(j, d, ctx);
      v = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (j.is_string()) v = j.get<std::string>();
      else ctx.Error("expected a string");
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
      ReadVecN(j, &v.x, 2, ctx);
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
      ReadVecN(j, &v.x, 3, ctx);
    } else if constexpr (std::is_same_v<T, glm::vec4>) {
      ReadVecN(j, &v.x, 4, ctx);
    } else if constexpr (std::is_same_v<T, glm::quat>) {
      ReadQuat(j, v, ctx);
    } else if constexpr (std::is_same_v<T, Color>) {
      ReadColor(j, v, ctx);
    } else if constexpr (detail::IsRef<T>::value) {
      using U = typename detail::IsRef<T>::type;
      // Handled before the resolver is looked at, so an explicit null clears the link even in a
      // context that has no resolver.
      if (j.is_null()) {
        v = nullptr;
        return;
      }
      if (!ctx.resolver) {
        ctx.Error("references cannot be resolved here");
        return;
      }
      RefRequest req{&AdaptRef<U>, kRefToAsset<U>, {}};
      Object* o = ctx.resolver->Resolve(j, req, ctx);
      // A null result clears the field, so a link that was set before does not survive a failed
      // lookup. The cast relies on the resolver having applied req.adapt.
      v = o ? static_cast<U*>(o) : nullptr;
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::value_type;
      if (!j.is_array()) {
        ctx.Error("expected an array");
        return;
      }
      // The array replaces the old contents; it is not merged with them. An element that fails to
      // read is still added with what it holds, so later elements keep their index.
      T out;
      out.reserve(j.size());
      for (size_t i = 0; i < j.size(); ++i) {
        // The bracket form is what Where looks for to join an index without a dot.
        ReadContext::Scope s(ctx, "[" + std::to_string(i) + "]");
        E e{};
        ReadValue(j[i], e, ctx);
        out.push_back(std::move(e));
      }
      v = std::move(out);
    } else if constexpr (detail::IsStringMap<T>::value) {
      using E = typename detail::IsStringMap<T>::value_type;
      if (!j.is_object()) {
        ctx.Error("expected an object");
        return;
      }
      // Built apart and moved in at the end, so keys that were in the map before but are not in
      // the JSON disappear.
      T out;
      for (auto it = j.begin(); it != j.end(); ++it) {
        ReadContext::Scope s(ctx, it.key());
        E e{};
        ReadValue(it.value(), e, ctx);
        out.emplace(it.key(), std::move(e));
      }
      v = std::move(out);
    } else if constexpr (IsRecord<T>) {
      // Unlike vectors and maps, a record is read in place, so its members that the JSON leaves
      // out keep their present values.
      ReadRecord(j, v, ctx);
    } else {
      static_assert(detail::always_false<T>, "this field type is not supported by reflection");
    }
  }

  static Json Write(const T& v, WriteContext& ctx) {
    // Enums are written as numbers even when names are defined; ReadEnumValue accepts both forms.
    if constexpr (std::is_enum_v<T>) {
      return static_cast<int64_t>(v);
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
      return v;
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
      return Json::array({v.x, v.y});
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
      return Json::array({v.x, v.y, v.z});
    } else if constexpr (std::is_same_v<T, glm::vec4>) {
      return Json::array({v.x, v.y, v.z, v.w});
    } else if constexpr (std::is_same_v<T, glm::quat>) {
      // Four numbers with w last, the form ReadQuat takes as a quaternion, so a saved rotation
      // does not pass through Euler angles.
      return Json::array({v.x, v.y, v.z, v.w});
    } else if constexpr (std::is_same_v<T, Color>) {
      return Json::array({v.r, v.g, v.b, v.a});
    } else if constexpr (detail::IsRef<T>::value) {
      const Object* o = v.toObject();
      // An unset reference and one whose object has been destroyed are both written as null.
      if (!o) return nullptr;
      // With no writeRef callback, a live reference is written as null as well.
      return ctx.writeRef ? ctx.writeRef(o) : Json(nullptr);
    } else if constexpr (detail::IsVector<T>::value) {
      Json a = Json::array();
      for (const auto& e : v) a.push_back(WriteValue(e, ctx));
      return a;
    } else if constexpr (detail::IsStringMap<T>::value) {
      Json o = Json::object();
      // std::map runs in key order and Json keeps insertion order, so the output is sorted by key
      // and stable between saves.
      for (const auto& [k, e] : v) o[k] = WriteValue(e, ctx);
      return o;
    } else if constexpr (IsRecord<T>) {
      return WriteRecord(v, ctx);
    } else {
      static_assert(detail::always_false<T>, "this field type is not supported by reflection");
    }
  }

  static void Copy(const T& src, T& dst, CopyContext& ctx) {
    if constexpr (detail::IsRef<T>::value) {
      using U = typename detail::IsRef<T>::type;
      // A link to a destroyed object resolves to null here and is copied as an empty one. The
      // const_cast is needed because Remap takes and returns a mutable pointer.
      Object* o = const_cast<Object*>(src.toObject());
      dst = o ? static_cast<U*>(ctx.Remap(o)) : nullptr;
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::value_type;
      // References and records are copied one by one so that Remap reaches the links in them.
      // Other element types hold no direct link and are assigned in one go.
      if constexpr (detail::IsRef<E>::value || IsRecord<E>) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) CopyValue(src[i], dst[i], ctx);
      } else {
        dst = src;
      }
    } else if constexpr (IsRecord<T>) {
      // Goes field by field instead of assigning the struct, which would leave references inside
      // it pointing at the original tree.
      CopyRecord(src, dst, ctx);
    } else {
      dst = src;
    }
  }

  // Defined further down because these call the whole-object helpers, which come back to
  // FieldCodec through ReadValue, WriteValue and CopyValue. That loop is what handles records
  // inside records.
  template <class R>
  static void ReadRecord(const Json& j, R& v, ReadContext& ctx);
  template <class R>
  static Json WriteRecord(const R& v, WriteContext& ctx);
  template <class R>
  static void CopyRecord(const R& src, R& dst, CopyContext& ctx);
};

// ---------------------------------------------------------------- whole-object helpers
// Reads every declared field present in `j` (members that are absent keep their value).
template <class T>
void ReadReflected(T& obj, const Json& j, ReadContext& ctx) {
  if (!j.is_object()) {
    ctx.Error("expected an object of fields");
    return;
  }
  // Counts the fields found in the JSON. If the count reaches j.size(), each member has been used
  // and the search for unknown ones is skipped.
  size_t matched = 0;
  auto visit = [&](const char* name, auto& field) {
    auto it = j.find(name);
    if (it == j.end()) return;
    ++matched;
    ReadContext::Scope s(ctx, name);
    ReadValue(*it, field, ctx);
  };
  // The visitor is a named variable because ReflectFields takes it by non-const reference, which a
  // temporary lambda could not bind to.
  obj.ReflectFields(visit);
  // With three members in the JSON and two matched, this second pass compares each member with the
  // declared names to find the odd one out. It only reports; the matched fields have already been
  // read.
  if (ctx.reportUnknownMembers && matched < j.size()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      auto check = [&](const char* name, auto&) { known = known || it.key() == name; };
      obj.ReflectFields(check);
      if (!known) {
        ReadContext::Scope s(ctx, it.key());
        ctx.Error("unknown member");
      }
    }
  }
}

template <class T>
Json WriteReflected(T& obj, WriteContext& ctx) {
  // Fields inherited through the Base chain are visited first, and the ordered JSON type keeps
  // that order in the output.
  Json out = Json::object();
  auto visit = [&](const char* name, auto& field) { out[name] = WriteValue(field, ctx); };
  obj.ReflectFields(visit);
  return out;
}

// Copies every declared field from `src` to `dst` (same dynamic type), remapping references.
template <class T>
void CopyReflected(T& dst, T& src, CopyContext& ctx) {
  // Only dst is visited. The distance of each field from the start of dst is applied to src, so a
  // field 24 bytes into dst is read from 24 bytes into src. This holds only if both really are of
  // type T and the listed fields are stored inside the object itself.
  char* d0 = reinterpret_cast<char*>(&dst);
  char* s0 = reinterpret_cast<char*>(&src);
  auto visit = [&](const char*, auto& field) {
    using F = std::remove_reference_t<decltype(field)>;
    const ptrdiff_t offset = reinterpret_cast<char*>(&field) - d0;
    const F& from = *reinterpret_cast<const F*>(s0 + offset);
    CopyValue(from, field, ctx);
  };
  dst.ReflectFields(visit);
}

template <class T>
template <class R>
void FieldCodec<T>::ReadRecord(const Json& j, R& v, ReadContext& ctx) {
  ReadReflected(v, j, ctx);
}
template <class T>
template <class R>
Json FieldCodec<T>::WriteRecord(const R& v, WriteContext& ctx) {
  // ReflectFields is not const because reading needs mutable fields. The cast only makes the call
  // possible; the writing visitor does not change the record.
  return WriteReflected(const_cast<R&>(v), ctx);
}
template <class T>
template <class R>
void FieldCodec<T>::CopyRecord(const R& src, R& dst, CopyContext& ctx) {
  CopyReflected(dst, const_cast<R&>(src), ctx);
}

// ---------------------------------------------------------------- registration
template <class T>
const TypeInfo& TypeOf(const char* name, const TypeInfo* base) {
  // One static per T, set up by the first call even if several threads arrive together. Later
  // calls return the same info and ignore their name and base arguments.
  static const TypeInfo* info = [&] {
    auto* t = new TypeInfo();  // lives for the process, like the type itself
    t->name = name;
    t->base = base;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      t->create = [] { return static_cast<Object*>(new T()); };
    // Also true for types derived from T, and false for a null pointer, since dynamic_cast then
    // gives null.
    t->isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    if constexpr (std::is_base_of_v<Component, T>) {
      t->isComponent = true;
      // Only types that override Update / LateUpdate join the per-frame lists.
      t->hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
      // The type of &T::LateUpdate names the class that declares the member. If nothing below
      // Component overrides it, that is void (Component::*)(); an override in Gate makes it void
      // (Gate::*)(), and one in a class between the two also counts. The member must be accessible
      // here and not overloaded.
      t->hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    }
    if constexpr (std::is_base_of_v<DataAsset, T>) t->isDataAsset = true;
    // Done last, so that a lookup from another thread cannot meet a half-filled description.
    TypeRegistry::Register(t);
    return t;
  }();
  return *info;
}

}  // namespace engine

// ---------------------------------------------------------------- macros
#define ENGINE_PP_PARENS ()
// A macro cannot call itself, so the loop below moves on only when its output is scanned again.
// Four levels of four nested calls give at least 4 * 4 * 4 * 4 = 256 scans, about one per field; a
// list too long for them leaves an unexpanded macro name behind and does not compile.
#define ENGINE_PP_EXPAND(...) ENGINE_PP_EXPAND4(ENGINE_PP_EXPAND4(ENGINE_PP_EXPAND4(ENGINE_PP_EXPAND4(__VA_ARGS__))))
#define ENGINE_PP_EXPAND4(...) ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(__VA_ARGS__))))
#define ENGINE_PP_EXPAND3(...) ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(__VA_ARGS__))))
#define ENGINE_PP_EXPAND2(...) ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(__VA_ARGS__))))
#define ENGINE_PP_EXPAND1(...) __VA_ARGS__
// An empty list expands to nothing, so types without fields of their own can use the macros.
#define ENGINE_PP_FOR_EACH(macro, ...) __VA_OPT__(ENGINE_PP_EXPAND(ENGINE_PP_FOR_EACH_HELPER(macro, __VA_ARGS__)))
// Applies macro to the first item and leaves the rest for the next scan. For a, b the first scan
// gives macro(a) and ENGINE_PP_FOR_EACH_AGAIN, kept apart from its parentheses so that it is not
// called yet; the next scan turns that into the helper call for b, where __VA_OPT__ drops the tail
// and ends the loop.
#define ENGINE_PP_FOR_EACH_HELPER(macro, a1, ...) macro(a1) __VA_OPT__(ENGINE_PP_FOR_EACH_AGAIN ENGINE_PP_PARENS(macro, __VA_ARGS__))
#define ENGINE_PP_FOR_EACH_AGAIN() ENGINE_PP_FOR_EACH_HELPER
// The member's spelling becomes its JSON key, so renaming a field changes the asset format. The
// name v_ is the visitor parameter of the generated ReflectFields.
#define ENGINE_PP_VISIT(f) v_(#f, f);
// The name c_ is the container parameter of the generated InjectFields. InjectInto must be
// declared before the class that uses the macro.
#define ENGINE_PP_INJECT(f) ::engine::InjectInto(c_, f);

// Common part of every reflected engine object (components and data assets).
#define ENGINE_REFLECT_BODY(Type, Base, ...)                                                          \
 public:                                                                                              \
  using Super = Base;                                                                                 \
  /* Cached: GetType() runs on hot paths, and the argument would walk the bases each call. */        \
  static const ::engine::TypeInfo& StaticType() {                                                     \
    static const ::engine::TypeInfo& type_ = ::engine::TypeOf<Type>(#Type, &Base::StaticType());       \
    return type_;                                                                                     \
  }                                                                                                   \
  const ::engine::TypeInfo& GetType() const override { return StaticType(); }                        \
  template <class V_>                                                                                 \
  void ReflectFields(V_& v_) {                                                                        \
    Base::ReflectFields(v_);                                                                          \
    __VA_OPT__(ENGINE_PP_FOR_EACH(ENGINE_PP_VISIT, __VA_ARGS__))                                      \
  }                                                                                                   \
  void ReadFields(const ::engine::Json& j_, ::engine::ReadContext& c_) override { ::engine::ReadReflected(*this, j_, c_); } \
  void WriteFields(::engine::Json& j_, ::engine::WriteContext& c_) const override {                  \
    j_ = ::engine::WriteReflected(const_cast<Type&>(*this), c_);                                      \
  }

// Adds copying to the common body. The source is cast to Type without a check, so callers must
// pass a component of the same type. The copy needs no call to the base version, because
// ReflectFields visits the base fields first. Fields may be declared after the macro, since member
// function bodies see the whole class. Members that follow it are public until another access
// label.
#define ENGINE_COMPONENT(Type, Base, ...)                                                             \
  ENGINE_REFLECT_BODY(Type, Base __VA_OPT__(, ) __VA_ARGS__)                                          \
  void CopyFieldsFrom(const ::engine::Component& s_, ::engine::CopyContext& c_) override {           \
    ::engine::CopyReflected(*this, static_cast<Type&>(const_cast<::engine::Component&>(s_)), c_);     \
  }                                                                                                   \
                                                                                                      \
 public:

// Fields filled by the dependency container (engine::Container) when a scene is built.
#define ENGINE_INJECT(...)                                                                            \
  void InjectFields(::engine::Container& c_) override { ENGINE_PP_FOR_EACH(ENGINE_PP_INJECT, __VA_ARGS__) } \
                                                                                                      \
 public:

// The constant is what the IsRecord test looks for. A record has no TypeInfo and is not created by
// name. No base is visited, so a record derived from another struct must list the inherited fields
// it wants saved.
#define ENGINE_RECORD(Type, ...)                          \
 public:                                                  \
  static constexpr bool engine_is_record_ = true;         \
  template <class V_>                                     \
  void ReflectFields(V_& v_) {                            \
    __VA_OPT__(ENGINE_PP_FOR_EACH(ENGINE_PP_VISIT, __VA_ARGS__)) \
  }

// In the type's .cpp: registers the type by name at start-up.
#define ENGINE_REGISTER_TYPE(Type) \
  static const bool engine_registered_##Type [[maybe_unused]] = (Type::StaticType(), true);
