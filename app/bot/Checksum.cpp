/*
 * Folds the frame count and then each visited object into one running 64-bit FNV-1a hash, and can
 * print the result as fixed-width hex. Each step depends on the hash so far, so the same objects
 * visited in another order give another value.
 */
#include "bot/Checksum.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace zarnick::app {
namespace {

struct Fnv {
  uint64_t h = 14695981039346656037ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Text(const std::string& s) {
    Bytes(s.data(), s.size());
    Bytes("", 1);  // a separator, so "ab","c" and "a","bc" differ
  }
  // Hashes the raw bytes of the value, so use it only for types without padding or pointers.
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

}  // namespace

uint64_t SceneChecksum() {
  Fnv f;
  f.Value(engine::Time::frameCount);
  engine::SceneManager::ForEachObject([&](engine::GameObject* go) {
    f.Text(go->name);
    f.Text(go->tag);
    f.Value(go->activeSelf());
    const engine::Transform* t = go->transform();
    const glm::vec3 p = t->localPosition(), s = t->localScale();
    const glm::quat q = t->localRotation();
    // Gathered in a plain array to fix the order of the ten floats, whatever the quaternion's own
    // layout. Bits are compared, not values: 0.0 and -0.0 differ.
    const float v[10] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z};
    f.Bytes(v, sizeof v);
    for (const auto& c : go->components()) {
      const engine::Component& component = *c;
      // The text of a type name is up to the compiler, so compare checksums only between builds
      // that share one.
      f.Text(typeid(component).name());
      f.Value(c->enabled());
    }
  });
  return f.h;
}

std::string ChecksumText(uint64_t checksum) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, checksum);
  return buf;
}

}  // namespace zarnick::app
