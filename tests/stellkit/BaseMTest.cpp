// The registration base: creation registers, destruction unregisters, a repeated state is a
// no-op, and a failed registration is never undone.
#include "BaseM.h"
#include "StellkitTest.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace {

// Records each TryRegister argument in call order, so a test can compare the whole sequence of
// register and unregister calls with what it expects.
class Registrant : public Stellkit::BaseM {
  ENGINE_COMPONENT(Registrant, Stellkit::BaseM)
  bool accept = true;
  std::vector<bool>* journal = nullptr;  // outlives the component
  // An unregister call returns false whatever accept says, and accept = false makes a registration
  // fail. The journal stays null in the logging test, hence the check.
  bool TryRegister(bool doRegister) override {
    if (journal) journal->push_back(doRegister);
    return doRegister && accept;
  }
};

using BaseMTest = stellkittest::StellkitTest;

// The object stays inactive until journal and accept are set. On an active object AddComponent
// would register at once, before the test could configure it.
Registrant* MakeRegistrant(const char* name, std::vector<bool>& journal, bool accept) {
  auto* go = engine::GameObject::Create(name);
  go->SetActive(false);
  auto* r = go->AddComponent<Registrant>();
  r->journal = &journal;
  r->accept = accept;
  go->SetActive(true);  // creation
  return r;
}

TEST_F(BaseMTest, RegistersOnCreationAndUnregistersOnDestruction) {
  std::vector<bool> journal;
  Registrant* r = MakeRegistrant("Service", journal, true);
  EXPECT_TRUE(r->IsRegistered());
  r->IsRegistered(true);  // already registered: no second call
  EXPECT_EQ(journal, std::vector<bool>{true});
  engine::DestroyImmediate(r->gameObject());
  EXPECT_EQ(journal, (std::vector<bool>{true, false}));
}

TEST_F(BaseMTest, FailedRegistrationIsNotUndoneOnDestruction) {
  std::vector<bool> journal;
  Registrant* r = MakeRegistrant("Service", journal, false);
  EXPECT_FALSE(r->IsRegistered());
  engine::DestroyImmediate(r->gameObject());
  // The single true is the failed attempt. A false after it would mean destruction undid a
  // registration that never took hold.
  EXPECT_EQ(journal, std::vector<bool>{true});
}

TEST_F(BaseMTest, LogsStateChangesOnlyWithCanDebug) {
  engine::LogCapture log;
  auto* quiet = engine::GameObject::Create("Quiet");
  quiet->AddComponent<Registrant>();
  engine::DestroyImmediate(quiet);
  EXPECT_EQ(log.Count(), 0u);

  auto* go = engine::GameObject::Create("Loud");
  go->SetActive(false);
  // canDebug has to be set while the object is inactive, or the message of the first registration
  // would be missed.
  go->AddComponent<Registrant>()->canDebug = true;
  go->SetActive(true);
  engine::DestroyImmediate(go);
  auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "Loud:isRegistered:True");
  EXPECT_EQ(entries[0].type, engine::LogType::Info);
  EXPECT_EQ(entries[1].message, "Loud:isRegistered:False");
}

}  // namespace
