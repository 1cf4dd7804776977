#include "engine/Object.h"

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used: {0, *} is none
  std::vector<uint32_t> free;
  size_t live = 0;
  int32_t nextId = 1;
};

// Never destroyed: objects owned by other statics (loaded assets) may end after it at exit.
Table& table() {
  static Table& t = *new Table;
  return t;
}

}  // namespace

Object::Object() {
  Table& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  t.slots[index].object = this;
  handle_ = ObjectHandle{index, t.slots[index].generation};
  instanceId_ = t.nextId++;
  ++t.live;
}

Object::~Object() {
  Table& t = table();
  Slot& s = t.slots[handle_.index];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;
  t.free.push_back(handle_.index);
  --t.live;
}

Object* Object::Resolve(ObjectHandle h) {
  if (h.generation == 0) return nullptr;
  Table& t = table();
  if (h.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[h.index];
  return s.generation == h.generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return table().live; }

}  // namespace engine
