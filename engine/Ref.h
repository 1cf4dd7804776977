#pragma once
// Weak reference to an engine object. Reads as none once the object is destroyed, so every
// "is the link set" test is `if (ref)`. Never owns.
#include <cassert>
#include <cstddef>
#include <type_traits>

#include "engine/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  using element_type = T;

  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : handle_(object ? static_cast<const Object*>(object)->Handle() : ObjectHandle{}) {}
  template <class U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const {
    Object* o = Object::Resolve(handle_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferencing a Ref to a destroyed or unset object");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }

  void reset() { handle_ = {}; }
  ObjectHandle handle() const { return handle_; }

  // Two references are equal when they name the same live object; destroyed reads as none.
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return static_cast<const void*>(toObject()) == static_cast<const void*>(o.toObject());
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }

  const Object* toObject() const { return Object::Resolve(handle_); }

 private:
  ObjectHandle handle_;
};

}  // namespace engine
