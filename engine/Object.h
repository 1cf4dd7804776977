#pragma once
// Base of everything the engine owns by name and identity: scene objects, components, assets.
//
// Every live object holds a slot in a global table; a reference is {index, generation} and is
// validated on every access (the shape of Box2D's body ids), so a reference to a destroyed
// object reads as none and a reused slot never aliases an old reference. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

enum class HideFlags : uint32_t {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSaveInEditor = 4,
  NotEditable = 8,
  DontSaveInBuild = 16,
  DontUnloadUnusedAsset = 32,
  DontSave = 52,
  HideAndDontSave = 61,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
  return static_cast<HideFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(HideFlags value, HideFlags flag) {
  return (static_cast<uint32_t>(value) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

struct ObjectHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  friend bool operator==(const ObjectHandle&, const ObjectHandle&) = default;
};

class Object;

namespace detail {
// The slot table, visible so that resolving a handle (done for every Ref, channel listener and
// tween on every access) inlines to a bounds check and one compare.
struct ObjectSlot {
  Object* object = nullptr;
  uint32_t generation = 1;  // never 0, so a handle of generation 0 matches no slot
};
inline ObjectSlot* g_objectSlots = nullptr;
inline size_t g_objectSlotCount = 0;
// Counts freed objects. While it stands still, nothing that was alive has gone, which lets
// hot loops skip re-validating handles they checked before.
inline uint64_t g_objectFreeCount = 0;

// dynamic_cast<T*>(p), remembered per dynamic type. A cast from one base to T lands at the same
// offset (or fails) for every object of one complete type, so the answer for a type seen
// before is a table look-up; such casts run on every frame's hot paths (component look-ups),
// and a failing one costs a walk of the type's bases with name compares.
template <class T, class From>
T* CachedCast(From* p) {
  if constexpr (std::is_base_of_v<T, From>) {
    return p;
  } else {
    if (!p) return nullptr;
    struct Slot {
      const std::type_info* type = nullptr;
      std::ptrdiff_t offset = 0;
      bool isT = false;
    };
    // The type infos of classes with one base lie 24 bytes apart: indexed by their address
    // bits, neighbouring types shared a slot of sixteen, and two component types looked up in
    // turn (a body's rebuild walks its object's components) evicted each other on every call.
    // A multiplicative hash spreads them over 64 slots.
    static thread_local Slot slots[64];
    const std::type_info* type = &typeid(*p);
    Slot& slot = slots[(static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(type)) * UINT64_C(0x9E3779B97F4A7C15)) >> 58];
    if (slot.type != type) {
      T* t = dynamic_cast<T*>(p);
      slot.type = type;
      slot.isT = t != nullptr;
      slot.offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(p) : 0;
      return t;
    }
    if (!slot.isT) return nullptr;
    return reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(p)) + slot.offset);
  }
}
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;
  HideFlags hideFlags = HideFlags::None;

  ObjectHandle Handle() const { return handle_; }
  int32_t GetInstanceID() const { return instanceId_; }
  // True from the moment destruction was requested (Destroy) or completed.
  bool IsDestroyPending() const { return destroyRequested_; }

  static Object* Resolve(ObjectHandle h) {
    if (h.index >= detail::g_objectSlotCount) return nullptr;
    const detail::ObjectSlot& s = detail::g_objectSlots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
  }
  static size_t LiveCount();
  static uint64_t FreeCount() { return detail::g_objectFreeCount; }

 protected:
  friend class Scene;
  friend class SceneManager;
  friend struct SceneAccess;
  bool destroyRequested_ = false;

 private:
  ObjectHandle handle_;
  int32_t instanceId_;
};

}  // namespace engine
