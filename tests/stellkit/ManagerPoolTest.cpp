// The object pool: reuse per template, the active state of templates and copies, caching and
// clearing, the single registered pool, and running without one.
#include "ManagerPool.h"
#include "StellkitTest.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/StructureVersion.h"

namespace {

using engine::GameObject;
using Stellkit::ManagerPool;

// Counts copies made and lifecycle steps run, to tell reuse from a fresh copy.
class Probe : public engine::MonoBehaviour {
  // tagValue is the one member named in the macro, and the one the templates fill through their
  // JSON fields.
  ENGINE_COMPONENT(Probe, engine::MonoBehaviour, tagValue)
  int tagValue = 0;
  // Counted per object, so a reused copy carries its history along: one awake but two enables
  // after a second use.
  int awakes = 0, enables = 0, disables = 0;
  // Shared by all probes, those of the templates included. Tests therefore compare it with an
  // earlier reading instead of expecting an absolute number.
  static inline int constructed = 0;
  Probe() { ++constructed; }
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};
ENGINE_REGISTER_TYPE(Probe)

class Pool : public stellkittest::StellkitTest {
 protected:
  void SetUp() override {
    StellkitTest::SetUp();
    // The count is static and would otherwise carry over from the previous test.
    Probe::constructed = 0;
    // The tag values 1 and 2 tell from a copy alone which template it came from.
    bullet = MakeTemplate("Bullet", 1);
    coin = MakeTemplate("Coin", 2);
  }
  void TearDown() override {
    // Static, so it outlives the pool and is cleared to keep a debugging test from making the next
    // one log.
    ManagerPool::s_canDebug = false;
    StellkitTest::TearDown();
  }

  // Builds the template in memory from JSON, so no resource file is involved. The value ends up in
  // the tagValue of every copy.
  static GameObject* MakeTemplate(const char* name, int value) {
    engine::Json node = {{"name", name}, {"components", {{{"type", "Probe"}, {"fields", {{"tagValue", value}}}}}}};
    return engine::Assets::BuildTemplateJson(node, name);
  }
  static ManagerPool* MakePool(const char* name = "Pool", bool canDebug = false) {
    auto* go = GameObject::Create(name);
    // Inactive until container and canDebug are set, since the pool reads its setup when it is
    // activated below.
    go->SetActive(false);
    auto* container = GameObject::Create("Container", go->transform());
    auto* pool = go->AddComponent<ManagerPool>();
    pool->container = container->transform();
    pool->canDebug = canDebug;
    // Registers the pool within this call, unless another is already registered: tests read ins
    // right afterwards without stepping a frame.
    go->SetActive(true);
    return pool;
  }

  // Idle objects are kept per template, and a copy's PoolKey points back to it. Reuse needs the
  // very same template object, not one of equal content.
  GameObject* bullet = nullptr;
  GameObject* coin = nullptr;
};

TEST_F(Pool, ReturnedObjectIsHandedOutAgainInactiveAndPlaced) {
  ManagerPool* pool = MakePool();
  EXPECT_EQ(ManagerPool::ins.get(), pool);
  // An inactive container keeps everything parented under it inactive in the hierarchy.
  EXPECT_FALSE(pool->container->gameObject()->activeSelf());

  auto* socket = GameObject::Create("Socket");
  socket->transform()->SetPosition({10, 0, 0});
  GameObject* first = ManagerPool::Spawn(bullet, {1, 2, 3}, glm::angleAxis(1.0f, glm::vec3(0, 1, 0)), socket->transform());
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->transform()->parent(), socket->transform());
  // The pose is relative to the parent: local x 1 under a socket at x 10 gives world x 11.
  EXPECT_EQ(first->transform()->position(), glm::vec3(11, 2, 3));
  EXPECT_EQ(first->GetComponent<Stellkit::PoolKey>()->original.get(), bullet);
  // Copies come out inactive. Without this, giving it back would have nothing to disable and the
  // disables count below would stay 0.
  first->SetActive(true);

  ManagerPool::Pool(first);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->transform()->parent(), pool->container.get());
  EXPECT_EQ(first->GetComponent<Probe>()->disables, 1);

  // Read just before the second spawn, so an unchanged count proves that no copy was made.
  const int copies = Probe::constructed;
  GameObject* again = ManagerPool::Spawn(bullet, {4, 5, 6});
  EXPECT_EQ(again, first);
  EXPECT_EQ(Probe::constructed, copies);
  EXPECT_FALSE(again->activeSelf());
  EXPECT_EQ(again->transform()->parent(), nullptr);
  EXPECT_EQ(again->transform()->localPosition(), glm::vec3(4, 5, 6));
  // The first spawn turned the object by one radian. Reuse must not leak that, so the rotation is
  // back to identity, which glm writes with w first.
  EXPECT_EQ(again->transform()->localRotation(), glm::quat(1, 0, 0, 0));
  again->SetActive(true);
  // Awake ran once in the object's life, while each of the two activations ran OnEnable.
  EXPECT_EQ(again->GetComponent<Probe>()->awakes, 1);
  EXPECT_EQ(again->GetComponent<Probe>()->enables, 2);
}

// Where an object is between uses decides what a spawn and a give-back cost: the common
// cycle (spawn at the root, give back) must neither re-parent nor move the object between
// scenes; an object its user put elsewhere comes home under the container, keeping its world
// scale, and in every case the next spawn places it as asked.
TEST_F(Pool, IdleObjectsStayInThePoolsSceneAndTheCommonCycleMovesNothing) {
  ManagerPool* pool = MakePool();
  engine::Scene* home = &engine::SceneManager::Persistent();
  auto* socket = GameObject::Create("Socket");
  // With a scale of 2 on the socket, an object keeps world scale 1 only if its local scale becomes
  // 0.5, so a forgotten correction shows up.
  socket->transform()->SetLocalScale(glm::vec3(2.0f));
  GameObject* b = ManagerPool::Spawn(bullet, {1, 0, 0});
  EXPECT_EQ(b->scene(), home) << "a copy is made where idle objects live";
  ManagerPool::Pool(b);

  struct Case {
    const char* what;
    engine::Transform* spawnParent;     // where the spawn puts it
    engine::Transform* movedBy;         // where its user puts it before giving it back (none: stays)
    bool restructures;                  // the cycle changes a parent somewhere
    engine::Transform* idleParent;      // where it waits afterwards
  };
  // The order matters, as one object passes through all the cases. The second leaves it under the
  // container, which is why the third changes a parent although it spawns at the root and stays
  // there. The third leaves it at the root for the fourth.
  const Case cases[] = {
      {"spawned at the root and given back", nullptr, nullptr, false, nullptr},
      {"spawned at the root, put under a socket by its user", nullptr, socket->transform(), true, pool->container.get()},
      {"waiting under the container, spawned at the root", nullptr, nullptr, true, nullptr},
      {"spawned under a socket", socket->transform(), nullptr, true, pool->container.get()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Read before the spawn and compared after the give-back, so a parent change anywhere in the
    // cycle counts.
    const uint64_t structure = engine::StructureVersion::Current();
    GameObject* o = ManagerPool::Spawn(bullet, {0, 0, 4}, glm::quat(0, 0, 0, 0), k.spawnParent);
    // If another object came out, the checks below would describe a fresh copy instead of the idle
    // one.
    ASSERT_EQ(o, b);
    EXPECT_EQ(o->transform()->parent(), k.spawnParent);
    // An object spawned under a socket moves to the socket's scene; giving it back returns it to
    // the persistent one.
    EXPECT_EQ(o->scene(), k.spawnParent ? socket->scene() : home);
    EXPECT_EQ(o->transform()->lossyScale(), glm::vec3(1.0f)) << "the world scale is kept";
    // The position is taken as local and not corrected for the parent's scale, unlike the object's
    // own scale.
    EXPECT_EQ(o->transform()->localPosition(), glm::vec3(0, 0, 4));
    o->SetActive(true);
    EXPECT_TRUE(o->activeInHierarchy());
    // Passing true keeps the world scale, so it is still 1 when the object comes back to the pool.
    if (k.movedBy) o->transform()->SetParent(k.movedBy, true);
    ManagerPool::Pool(o);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(o->transform()->parent(), k.idleParent);
    EXPECT_EQ(o->scene(), home);
    EXPECT_EQ(o->transform()->lossyScale(), glm::vec3(1.0f));
    EXPECT_EQ(engine::StructureVersion::Current() != structure, k.restructures);
  }
}

// A spawn writes only what changes: an object handed out again at the pose it had is not
// marked as moved (the physics module re-reads moved colliders).
TEST_F(Pool, ASpawnAtTheSamePoseMarksNothingMoved) {
  MakePool();
  GameObject* b = ManagerPool::Spawn(bullet, {0, 0, 4});
  ManagerPool::Pool(b);
  // Read after the give-back, so only what the next spawn writes can change it.
  const uint64_t version = b->transform()->version();
  ASSERT_EQ(ManagerPool::Spawn(bullet, {0, 0, 4}), b);
  EXPECT_EQ(b->transform()->version(), version);
  ManagerPool::Pool(b);
  // The counter-check: moving z from 4 to 5 must change the version, or the equality above would
  // prove nothing.
  ManagerPool::Spawn(bullet, {0, 0, 5});
  EXPECT_NE(b->transform()->version(), version);
}

// A destroyed pool leaves no idle object behind, wherever it waited; objects in use stay.
TEST_F(Pool, ADestroyedPoolTakesItsIdleObjectsAlong) {
  ManagerPool* pool = MakePool();
  auto* socket = GameObject::Create("Socket");
  engine::Ref<GameObject> atRoot = ManagerPool::Spawn(bullet);
  engine::Ref<GameObject> underContainer = ManagerPool::Spawn(bullet, {}, glm::quat(0, 0, 0, 0), socket->transform());
  engine::Ref<GameObject> inUse = ManagerPool::Spawn(bullet);
  ManagerPool::Pool(atRoot.get());
  ManagerPool::Pool(underContainer.get());
  // Makes sure the two idle objects wait in different places. This one sits in the pool's
  // hierarchy, while atRoot has no parent and must be destroyed by the pool itself.
  ASSERT_EQ(underContainer->transform()->parent(), pool->container.get());
  engine::DestroyImmediate(pool->gameObject());
  // Lets destructions that were only requested complete before the Refs are read.
  host.Step();
  EXPECT_FALSE(atRoot);
  EXPECT_FALSE(underContainer);
  EXPECT_TRUE(inUse);
}

TEST_F(Pool, TemplatesNeverExchangeObjects) {
  MakePool();
  GameObject* b = ManagerPool::Spawn(bullet);
  GameObject* c = ManagerPool::Spawn(coin);
  ManagerPool::Pool(b);
  ManagerPool::Pool(c);
  EXPECT_EQ(ManagerPool::Spawn(coin), c);
  // The only idle coin is already out again as c, so this one has to be copied from the template.
  EXPECT_EQ(ManagerPool::Spawn(coin)->GetComponent<Probe>()->tagValue, 2);  // a fresh coin
  EXPECT_EQ(ManagerPool::Spawn(bullet), b);

  // Spawning by component hands back the matching component of the object.
  Probe* probe = ManagerPool::Spawn(coin->GetComponent<Probe>());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->tagValue, 2);
  // Both earlier coins are still in use, so the component belongs to a third one.
  EXPECT_NE(probe->gameObject(), c);
}

TEST_F(Pool, TemplateActiveStateIsRestoredAndCopiesStartAsleep) {
  MakePool();
  for (bool templateActive : {true, false}) {
    SCOPED_TRACE(templateActive);
    bullet->SetActive(templateActive);
    // Copies are not given back here, so the second pass makes its own copy from the inactive
    // template instead of reusing the first.
    GameObject* copy = ManagerPool::Spawn(bullet);
    EXPECT_EQ(bullet->activeSelf(), templateActive);
    EXPECT_FALSE(copy->activeSelf());
    // Awake waits for the first activation, which leaves the caller time to set the copy up.
    EXPECT_FALSE(copy->GetComponent<Probe>()->awoken());
  }
  // The last argument asks for an active copy, so Awake has already run when the call returns.
  GameObject* awake = ManagerPool::Spawn(bullet, {}, glm::quat(0, 0, 0, 0), nullptr, true);
  EXPECT_TRUE(awake->activeSelf());
  EXPECT_EQ(awake->GetComponent<Probe>()->awakes, 1);
}

TEST_F(Pool, CacheFillsAheadAndClearEmpties) {
  MakePool();
  ManagerPool::Cache(bullet, 3);
  EXPECT_EQ(ManagerPool::IdleCount(bullet), 3u);
  // Read after caching, so the three copies made ahead are included and the next three spawns must
  // add none.
  const int copies = Probe::constructed;
  std::vector<GameObject*> out;
  for (int i = 0; i < 3; ++i) out.push_back(ManagerPool::Spawn(bullet));
  EXPECT_EQ(Probe::constructed, copies);
  ManagerPool::Spawn(bullet);
  EXPECT_EQ(Probe::constructed, copies + 1);

  // Returns three of the four objects; the fourth stays in use and is not touched by the clearing.
  for (GameObject* o : out) ManagerPool::Pool(o);
  engine::Ref<GameObject> idle = out[0];
  ManagerPool::Clear(bullet);
  EXPECT_EQ(ManagerPool::IdleCount(bullet), 0u);
  host.Step();  // destruction completes at the end of the frame
  EXPECT_FALSE(idle);
  ManagerPool::Spawn(bullet);
  // One copy for the fourth spawn and one for this spawn make 2: the cleared objects are not
  // handed out.
  EXPECT_EQ(Probe::constructed, copies + 2);
}

TEST_F(Pool, IdleObjectDestroyedMeanwhileIsReplacedByACopy) {
  MakePool();
  GameObject* b = ManagerPool::Spawn(bullet);
  ManagerPool::Pool(b);
  // Only marks the object, which stays in memory until the frame ends. No frame is stepped, so the
  // pool still holds an entry for it and comparing the pointers below is meaningful.
  engine::Destroy(b);
  GameObject* fresh = ManagerPool::Spawn(bullet);
  EXPECT_NE(fresh, b);
  EXPECT_FALSE(fresh->IsDestroyPending());
}

TEST_F(Pool, GivingBackTwiceKeepsOneEntry) {
  // Debugging is on because the message about an ignored give-back is written only then.
  MakePool("Pool", true);
  GameObject* b = ManagerPool::Spawn(bullet);
  ManagerPool::Pool(b);
  engine::LogCapture log;
  ManagerPool::Pool(b);
  EXPECT_TRUE(log.Contains("ManagerPool:Pool:already idle:")) << "the debug log says it was ignored";
  EXPECT_EQ(ManagerPool::IdleCount(bullet), 1u);
  EXPECT_EQ(ManagerPool::Spawn(bullet), b);
  // With two entries for b this spawn would return it again, and two users would share one object.
  EXPECT_NE(ManagerPool::Spawn(bullet), b);
}

TEST_F(Pool, SecondPoolRemovesItselfAndTheFirstKeepsServing) {
  ManagerPool* first = MakePool("First");
  GameObject* b = ManagerPool::Spawn(bullet);
  ManagerPool::Pool(b);
  engine::Ref<ManagerPool> second = MakePool("Second");
  // The newcomer is not registered from the start, though its object lasts until the frame ends.
  EXPECT_FALSE(second->IsRegistered());
  host.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(ManagerPool::ins.get(), first);
  // b was idle in the first pool before the second appeared, so getting it back shows that the
  // stored objects survived.
  EXPECT_EQ(ManagerPool::Spawn(bullet), b);
}

TEST_F(Pool, WithoutAPoolEverythingStillWorks) {
  engine::LogCapture log;
  GameObject* a = ManagerPool::Spawn(bullet);
  ASSERT_NE(a, nullptr);
  // The key is attached without a pool too, so every copy can be traced to its template.
  EXPECT_NE(a->GetComponent<Stellkit::PoolKey>(), nullptr);
  engine::Ref<GameObject> ra = a;
  ManagerPool::Pool(a);
  // With no pool to keep it, giving back means destroying. The object can still be read until the
  // frame ends.
  EXPECT_TRUE(a->IsDestroyPending());
  // There is nowhere to store copies ahead, so the request ends in a log message.
  ManagerPool::Cache(bullet, 2);
  EXPECT_TRUE(log.Contains("Scene must contain ManagerPool"));
  ManagerPool::Clear(bullet);
  host.Step();
  EXPECT_FALSE(ra);

  // A destroyed pool counts as none; the next one registers normally.
  ManagerPool* pool = MakePool("Old");
  engine::DestroyImmediate(pool->gameObject());
  EXPECT_FALSE(ManagerPool::ins);
  GameObject* b = ManagerPool::Spawn(bullet);
  ManagerPool::Pool(b);
  // With the old pool destroyed, b goes the same way as in a scene that had none.
  EXPECT_TRUE(b->IsDestroyPending());
  ManagerPool* next = MakePool("New");
  EXPECT_EQ(ManagerPool::ins.get(), next);
}

TEST_F(Pool, ForeignNoneAndDestroyedObjects) {
  MakePool();
  engine::LogCapture log;
  ManagerPool::Pool(static_cast<GameObject*>(nullptr));
  GameObject* gone = GameObject::Create("Gone");
  engine::Destroy(gone);
  ManagerPool::Pool(gone);
  // Null and an object already waiting for destruction are passed over silently, with no log line.
  EXPECT_EQ(log.Count(), 0u);

  GameObject* foreign = GameObject::Create("Foreign");
  ManagerPool::Pool(foreign);
  // It was not made by a spawn and has no PoolKey, hence no template to be kept under, so it is
  // destroyed.
  EXPECT_TRUE(foreign->IsDestroyPending());
  GameObject* b = ManagerPool::Spawn(bullet);
  // The second argument false asks for destruction even though a pool is there to keep the object.
  ManagerPool::Pool(b, false);
  EXPECT_TRUE(b->IsDestroyPending());
}

TEST_F(Pool, LogLinesOnlyWithCanDebug) {
  for (bool canDebug : {false, true}) {
    SCOPED_TRACE(canDebug);
    // Removes the previous pass's pool. Otherwise the new one would count as a second pool and
    // remove itself. The template is rebuilt for the same reason: it must belong to the reset
    // state.
    engine::SceneManager::ResetAll();
    bullet = MakeTemplate("Bullet", 1);
    engine::LogCapture log;
    MakePool("Pool", canDebug);
    GameObject* b = ManagerPool::Spawn(bullet);
    ManagerPool::Pool(b);
    ManagerPool::Cache(bullet, 1);
    ManagerPool::Clear(bullet);
    if (!canDebug) {
      EXPECT_EQ(log.Count(), 0u);
      continue;
    }
    // Clear reports 2 idle objects: the one given back and the one cached ahead. The first text
    // starts with the name of the pool's object.
    for (const char* text : {"Pool:isRegistered:True", "ManagerPool:Spawn:original:Bullet", "ManagerPool:Instantiate:Bullet",
                             "ManagerPool:Spawn:clone:Bullet(Clone)", "ManagerPool:Pool:Bullet(Clone)",
                             "ManagerPool:Cache:Bullet:1", "ManagerPool:Clear:Bullet:2"})
      EXPECT_TRUE(log.Contains(text)) << text;
  }
}

}  // namespace
