// Component look-ups by type: exact types, bases, interfaces that sit at an offset inside the
// object, and answers that must not carry over from one type to another. Look-ups remember
// what they found per type, so every case is asked more than once.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "TestScene.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"

namespace {

using engine::GameObject;

struct Pressable {
  virtual ~Pressable() = default;
  virtual int Press() = 0;
  int presses = 0;
};

class PlainPart : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlainPart, engine::MonoBehaviour)
};
ENGINE_REGISTER_TYPE(PlainPart)

// The interface is a second base, so a pointer to it differs from the component's address.
class PressPart : public engine::MonoBehaviour, public Pressable {
  ENGINE_COMPONENT(PressPart, engine::MonoBehaviour, value)
  int value = 3;
  int Press() override { return ++presses * value; }
};
ENGINE_REGISTER_TYPE(PressPart)

// Derived without registering a type of its own: still found as its registered base.
class LoudPressPart : public PressPart {
 public:
  int Press() override { return 100 + PressPart::Press(); }
};

class ComponentLookup : public enginetest::SceneTest {};

TEST_F(ComponentLookup, InterfacesBasesAndMissesAnswerTheSameEveryTime) {
  GameObject* a = GameObject::Create("A");
  auto* plain = a->AddComponent<PlainPart>();
  auto* press = a->AddComponent<PressPart>();
  GameObject* b = GameObject::Create("B");
  auto* loud = b->AddComponent<LoudPressPart>();
  GameObject* c = GameObject::Create("C");
  c->AddComponent<PlainPart>();

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Pressable* p = a->GetComponent<Pressable>();
    ASSERT_EQ(p, static_cast<Pressable*>(press));
    EXPECT_NE(static_cast<void*>(p), static_cast<void*>(press)) << "the interface sits at an offset";
    EXPECT_EQ(p->Press(), (round + 1) * 3);
    EXPECT_EQ(a->GetComponent<PlainPart>(), plain);
    EXPECT_EQ(a->GetComponent<engine::MonoBehaviour>(), plain) << "the first match in adding order";
    EXPECT_EQ(a->GetComponents<engine::MonoBehaviour>(), (std::vector<engine::MonoBehaviour*>{plain, press}));

    EXPECT_EQ(b->GetComponent<PressPart>(), loud);
    EXPECT_EQ(b->GetComponent<LoudPressPart>(), loud);
    EXPECT_EQ(b->GetComponent<Pressable>(), static_cast<Pressable*>(loud));
    EXPECT_EQ(b->GetComponent<PlainPart>(), nullptr);

    EXPECT_EQ(c->GetComponent<Pressable>(), nullptr);
    EXPECT_EQ(c->GetComponent<LoudPressPart>(), nullptr);
    EXPECT_TRUE(c->GetComponents<Pressable>().empty());
  }
  EXPECT_EQ(loud->Press(), 103);
}

TEST_F(ComponentLookup, AComponentBeingDestroyedIsNoLongerFound) {
  GameObject* a = GameObject::Create("A");
  auto* first = a->AddComponent<PressPart>();
  auto* second = a->AddComponent<PressPart>();
  ASSERT_EQ(a->GetComponent<Pressable>(), static_cast<Pressable*>(first));
  engine::Destroy(first);
  EXPECT_EQ(a->GetComponent<Pressable>(), static_cast<Pressable*>(second));
  EXPECT_EQ(a->GetComponents<PressPart>(), std::vector<PressPart*>{second});
}

// More dynamic types than the look-up remembers, half of them with the interface at an offset,
// asked in turns so that they meet in its table: every answer must be dynamic_cast's.
struct CastBase {
  virtual ~CastBase() = default;
};
template <int N>
struct PlainKind : CastBase {
  int pad[N % 3 + 1] = {};
};
template <int N>
struct PressKind : CastBase, Pressable {
  int Press() override { return N; }
};

template <int... N>
std::vector<std::unique_ptr<CastBase>> ManyKinds(std::integer_sequence<int, N...>) {
  std::vector<std::unique_ptr<CastBase>> out;
  (out.push_back(std::make_unique<PlainKind<N>>()), ...);
  (out.push_back(std::make_unique<PressKind<N>>()), ...);
  return out;
}

TEST(CachedCast, ManyTypesAskedInTurnGetDynamicCastsAnswer) {
  const auto objects = ManyKinds(std::make_integer_sequence<int, 80>{});
  for (int round = 0; round < 3; ++round)
    for (size_t step : {1u, 3u, 7u})  // orders that visit every object, each next to other neighbours
      for (size_t k = 0; k < objects.size(); ++k) {
        CastBase* o = objects[(k * step) % objects.size()].get();
        ASSERT_EQ(engine::detail::CachedCast<Pressable>(o), dynamic_cast<Pressable*>(o))
            << "object " << (k * step) % objects.size();
      }
}

}  // namespace
