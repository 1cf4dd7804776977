// Serializable containers: the dictionary's array form and its release, references that must
// implement an interface, and the hidden throw-away copy of an original.
#include "ObjectInstance.h"
#include "SerializedDict.h"
#include "SerializedRef.h"
#include "StellkitTest.h"
#include "engine/Log.h"
#include "engine/MainThread.h"

namespace {

using engine::Json;
using Dict = Stellkit::SerializedDict<std::string, int>;

struct IDamage {
  virtual ~IDamage() = default;
  virtual int Amount() const = 0;
};

// IDamage is a second base, unrelated to engine::Object, so a reference holding an object pointer
// has to find the interface at run time.
class Spikes : public engine::MonoBehaviour, public IDamage {
  ENGINE_COMPONENT(Spikes, engine::MonoBehaviour)
  int Amount() const override { return 4; }
};
ENGINE_REGISTER_TYPE(Spikes)

class Holder : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Holder, engine::MonoBehaviour, table, damage)
  Dict table;
  Stellkit::SerializedRef<IDamage> damage;
};
ENGINE_REGISTER_TYPE(Holder)

class Containers : public stellkittest::StellkitTest {
 protected:
  // Drops release steps that a test left queued, so they can't run in a later test against
  // dictionaries that no longer exist.
  void TearDown() override {
    engine::MainThread::Clear();
    StellkitTest::TearDown();
  }
  // Reads a dictionary the way a loaded asset would. Reading a non-empty array also queues its
  // release on the main thread, so callers decide when, or whether, to drain.
  static Dict Read(const Json& j, std::vector<std::string>* errors = nullptr) {
    Dict d;
    engine::ReadContext ctx;
    ctx.errors = errors;
    engine::ReadValue(j, d, ctx);
    return d;
  }
};

TEST_F(Containers, DictionaryIsRebuiltFromItsArrayAndReleasesItOneStepLater) {
  Holder h;
  engine::ReadContext ctx;
  std::vector<std::string> errors;
  ctx.errors = &errors;
  // The key "a" comes twice: three array entries make two dictionary entries, and the later value
  // 3 replaces 1.
  engine::ReadValue(Json::parse(R"({"defaultValue": -1,
      "array": [{"key": "a", "value": 1}, {"key": "b", "value": 2}, {"key": "a", "value": 3}]})"),
                    h.table, ctx);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(h.table.size(), 2u);
  EXPECT_EQ(h.table.GetValue("a"), 3);
  EXPECT_EQ(h.table.GetValue("b"), 2);
  // A missing key gives the defaultValue that came from the same JSON, here -1.
  EXPECT_EQ(h.table.GetValue("zzz"), -1);
  // The array outlives the read and goes only when the main-thread queue is drained.
  ASSERT_TRUE(h.table.array.has_value());
  engine::MainThread::Drain();
  EXPECT_FALSE(h.table.array.has_value());

  // Released: a save without RefillArray writes no entries; with it, all of them in order.
  engine::WriteContext w;
  EXPECT_EQ(engine::WriteValue(h.table, w)["array"], Json::array());
  h.table["c"] = 9;
  h.table.RefillArray();
  Json written = engine::WriteValue(h.table, w);
  // "a" keeps its first place but carries the later value 3, and "c", added after the release,
  // comes last.
  EXPECT_EQ(written["array"], Json::parse(R"([{"key": "a", "value": 3}, {"key": "b", "value": 2}, {"key": "c", "value": 9}])"));
  EXPECT_EQ(written["defaultValue"], -1);
}

TEST_F(Containers, LookupsNeverFailAndReadingAddsNothing) {
  Dict d;
  d.defaultValue = 7;
  // Unlike std::map, operator[] on a missing key inserts nothing: it reads as defaultValue, and
  // empty() below still holds. The cast asks for the stored value, since the comparison alone
  // would not convert the result.
  EXPECT_EQ(static_cast<int>(d["missing"]), 7);
  // A fallback passed by the caller wins over defaultValue: 5, not 7.
  EXPECT_EQ(d.GetValue("missing", 5), 5);
  EXPECT_TRUE(d.empty());
  d["x"] = 1;
  d["x"] = 2;
  EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(static_cast<int>(d["x"]), 2);

  // Pointer keys make a null key possible; looking it up gives the default instead of failing.
  Stellkit::SerializedDict<const char*, int> byPointer;
  byPointer.defaultValue = 3;
  EXPECT_EQ(byPointer.GetValue(nullptr), 3);

  // Nothing stored: nothing to rebuild and nothing to release.
  Dict empty = Read(Json::parse(R"({"array": []})"));
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(engine::MainThread::Pending(), 0u);
}

TEST_F(Containers, DictionaryGoneBeforeItsReleaseStep) {
  {
    // The inner scope destroys the dictionary while its release step is still queued, so the Drain
    // below runs that step with its target gone.
    Dict d = Read(Json::parse(R"({"array": [{"key": "a", "value": 1}]})"));
    EXPECT_EQ(d.GetValue("a"), 1);
  }
  // The pending release finds nothing and touches nothing (the sanitizers watch this).
  engine::MainThread::Drain();
}

TEST_F(Containers, ReferenceMustImplementTheInterface) {
  auto* go = engine::GameObject::Create("Trap");
  auto* spikes = go->AddComponent<Spikes>();
  auto* holder = go->AddComponent<Holder>();

  engine::LogCapture log;
  holder->damage.Target(spikes);
  ASSERT_NE(holder->damage.Value(), nullptr);
  EXPECT_EQ(holder->damage.Value()->Amount(), 4);
  EXPECT_EQ(log.Count(), 0u);

  // An object of the wrong type and a null are treated alike: the reference ends up empty, even
  // though it held spikes before, and exactly one warning is logged. The casts give both list
  // elements the same type.
  for (engine::Object* wrong : {static_cast<engine::Object*>(holder), static_cast<engine::Object*>(nullptr)}) {
    log.Clear();
    holder->damage.Target(wrong);
    EXPECT_EQ(holder->damage.Value(), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    // The text holds the full name of the interface, so moving or renaming IDamage changes the
    // expected message.
    EXPECT_EQ(log.Entries()[0].message, "This Object Does Not Implement:(anonymous namespace)::IDamage");
    EXPECT_EQ(log.Entries()[0].type, engine::LogType::Warning);
  }

  // A copy looks at its own target again; a destroyed target reads as none.
  holder->damage.Target(spikes);
  // Spikes and Holder sit on the same object, so both are copied together and the copied reference
  // must lead to the new Spikes, not to the one on the original.
  auto* copy = engine::Instantiate(go);
  Holder* copied = copy->GetComponent<Holder>();
  EXPECT_EQ(copied->damage.Value(), static_cast<IDamage*>(copy->GetComponent<Spikes>()));
  engine::DestroyImmediate(copy->GetComponent<Spikes>());
  EXPECT_EQ(copied->damage.Value(), nullptr);
}

TEST_F(Containers, InstanceIsOneHiddenCopyOfTheOriginal) {
  Stellkit::ObjectInstance<engine::GameObject> slot;
  slot.SetInstance();  // no original: nothing happens
  EXPECT_FALSE(slot.instance);

  auto* original = engine::GameObject::Create("Look");
  slot.original = original;
  slot.SetInstance();
  // A Ref reads as empty once its object is destroyed, which lets the test check the first copy
  // after it is gone; a raw pointer would dangle.
  engine::Ref<engine::GameObject> first = slot.instance;
  ASSERT_TRUE(first);
  EXPECT_NE(first.get(), original);
  EXPECT_EQ(first->hideFlags, engine::HideFlags::HideAndDontSave);
  slot.SetInstance();
  EXPECT_FALSE(first);  // destroyed at once
  ASSERT_TRUE(slot.instance);
  EXPECT_NE(slot.instance.get(), original);

  // From here the slot holds the original itself, so the next SetInstance must tell it apart from
  // a copy before destroying what it replaces.
  slot.SetOriginal();
  EXPECT_EQ(slot.instance.get(), original);
  slot.SetInstance();  // replaces the original in use, never destroys it
  EXPECT_FALSE(original->IsDestroyPending());
  EXPECT_NE(slot.instance.get(), original);

  // A component's copy goes with its whole object.
  Stellkit::ObjectInstance<Spikes> spikes;
  spikes.original = original->AddComponent<Spikes>();
  spikes.SetInstance();
  // Taken before the second SetInstance, which replaces spikes.instance and leaves no other way to
  // reach the first copy's object.
  engine::Ref<engine::GameObject> copyObject = spikes.instance->gameObject();
  spikes.SetInstance();
  EXPECT_FALSE(copyObject);
}

}  // namespace
