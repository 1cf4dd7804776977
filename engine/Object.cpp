#include "engine/Object.h"

namespace engine {
namespace {

using Slot = detail::ObjectSlot;

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used: {0, *} is none
  std::vector<uint32_t> free;
  size_t live = 0;
  int32_t nextId = 1;
};

// Never destroyed: objects owned by other statics (loaded assets) may end after it at exit.
Table& table() {
  static Table& t = []() -> Table& {
    Table& made = *new Table;
    detail::g_objectSlots = made.slots.data();
    detail::g_objectSlotCount = made.slots.size();
    return made;
  }();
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
    detail::g_objectSlots = t.slots.data();
    detail::g_objectSlotCount = t.slots.size();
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
  ++detail::g_objectFreeCount;
}

size_t Object::LiveCount() { return table().live; }

}  // namespace engine
