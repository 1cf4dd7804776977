#pragma once
// A dictionary that passes through the engine's serializer as an array of pairs.
//
// The array is the stored form only. After deserialization the entries are rebuilt from it
// (a later pair with an equal key wins) and the array is released one main-thread step later.
// Before serialization nothing happens: the array is brought up to date only by RefillArray,
// so entries added at run time reach a file only if RefillArray ran first. Entries keep the
// order in which they were added; look-ups are linear, which suits the small tables authored
// this way.
#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "Pair.h"
#include "engine/MainThread.h"
#include "engine/Reflection.h"

namespace Stellkit {

namespace detail {
template <class K>
bool IsNoneKey(const K& key) {
  if constexpr (std::is_pointer_v<K> || std::is_same_v<K, std::nullptr_t>) return key == nullptr;
  else if constexpr (requires { key.has_value(); }) return !key.has_value();
  else if constexpr (requires { key.toObject(); }) return key.toObject() == nullptr;
  else return false;
}
}  // namespace detail

template <class TypeKey, class TypeValue>
class SerializedDict {
 public:
  using PairType = Pair<TypeKey, TypeValue>;
  using Entry = std::pair<TypeKey, TypeValue>;
  using iterator = typename std::vector<Entry>::iterator;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  TypeValue defaultValue{};
  std::optional<std::vector<PairType>> array = std::vector<PairType>{};  // none once released

  SerializedDict() = default;
  SerializedDict(const SerializedDict& o) : defaultValue(o.defaultValue), array(o.array), entries_(o.entries_) {}
  SerializedDict& operator=(const SerializedDict& o) {
    if (this == &o) return *this;
    entries_ = o.entries_;
    defaultValue = o.defaultValue;
    array = o.array;
    return *this;  // keeps its own release ticket
  }

  // Reading an absent key gives the default and adds nothing; writing adds or replaces.
  class Slot {
   public:
    operator TypeValue() const { return dict_.GetValue(key_); }
    Slot& operator=(TypeValue value) {
      dict_.Set(key_, std::move(value));
      return *this;
    }

   private:
    friend class SerializedDict;
    Slot(SerializedDict& d, TypeKey k) : dict_(d), key_(std::move(k)) {}
    SerializedDict& dict_;
    TypeKey key_;
  };
  Slot operator[](TypeKey key) { return Slot(*this, std::move(key)); }
  TypeValue operator[](const TypeKey& key) const { return GetValue(key); }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  iterator find(const TypeKey& key) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  }
  const_iterator find(const TypeKey& key) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  }
  bool contains(const TypeKey& key) const { return find(key) != end(); }
  bool erase(const TypeKey& key) {
    auto it = find(key);
    if (it == end()) return false;
    entries_.erase(it);
    return true;
  }

  TypeValue GetValue(const TypeKey& key) const { return GetValue(key, defaultValue); }
  TypeValue GetValue(const TypeKey& key, TypeValue defaultCustom) const {
    if (detail::IsNoneKey(key)) return defaultCustom;
    auto it = this->find(key);
    return it == this->end() ? defaultCustom : it->second;
  }
  void Set(const TypeKey& key, TypeValue value) {
    auto it = this->find(key);
    if (it == this->end()) entries_.emplace_back(key, std::move(value));
    else it->second = std::move(value);
  }

  void RefillArray() {
    std::vector<PairType> out;
    out.reserve(this->size());
    for (const auto& [k, v] : entries_) out.emplace_back(k, v);
    array = std::move(out);
  }

  // Serializer notifications.
  void OnBeforeSerialize() {}
  void OnAfterDeserialize() {
    this->clear();
    if (!array || array->empty()) return;
    for (const PairType& p : *array) Set(p.Key(), p.Value());
    std::weak_ptr<SerializedDict*> ticket = self_;
    engine::MainThread::Post([ticket] {
      if (auto self = ticket.lock()) (*self)->array.reset();
    });
  }

 private:
  // Lets the deferred release find this dictionary, and only while it lives.
  std::vector<Entry> entries_;
  std::shared_ptr<SerializedDict*> self_ = std::make_shared<SerializedDict*>(this);
};

}  // namespace Stellkit

template <class K, class V>
struct engine::FieldCodec<Stellkit::SerializedDict<K, V>> {
  using Dict = Stellkit::SerializedDict<K, V>;
  static void Read(const Json& j, Dict& d, ReadContext& ctx) {
    if (!j.is_object()) {
      ctx.Error("expected an object with defaultValue and array");
      return;
    }
    if (auto it = j.find("defaultValue"); it != j.end()) {
      ReadContext::Scope s(ctx, "defaultValue");
      ReadValue(*it, d.defaultValue, ctx);
    }
    if (auto it = j.find("array"); it != j.end()) {
      ReadContext::Scope s(ctx, "array");
      if (it->is_null()) {
        d.array.reset();
      } else {
        std::vector<typename Dict::PairType> pairs;
        ReadValue(*it, pairs, ctx);
        d.array = std::move(pairs);
      }
    }
    d.OnAfterDeserialize();
  }
  static Json Write(const Dict& d, WriteContext& ctx) {
    const_cast<Dict&>(d).OnBeforeSerialize();
    Json out = Json::object();
    out["defaultValue"] = WriteValue(d.defaultValue, ctx);
    out["array"] = d.array ? WriteValue(*d.array, ctx) : Json::array();
    return out;
  }
  static void Copy(const Dict& src, Dict& dst, CopyContext&) { dst = src; }
};
