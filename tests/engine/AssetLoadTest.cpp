// Scene and template files: a template instance with an override, references by local id,
// and every error naming the file and the member without stopping the load.
#include <fstream>

#include "TestScene.h"
#include "engine/Log.h"

namespace {

// Scene and template files are loaded through the asset layer, and the objects they produce are
// compared with the errors collected on the way. Tagged gives those files a component with one
// number and two references, enough to cover overrides and both kinds of local id. A fault in a
// member is recorded and loading goes on, whereas a file that cannot be read or parsed makes the
// load return false.
class Tagged : public engine::MonoBehaviour {
 public:
  // The names listed here are the keys used under "fields" in the files, and error paths such as
  // fields.amount repeat them.
  ENGINE_COMPONENT(Tagged, engine::MonoBehaviour, amount, lid, buddy)
  int amount = 0;
  engine::Ref<engine::Transform> lid;
  engine::Ref<engine::GameObject> buddy;
};
// Files name components by type, and a name the loader does not know is reported as an unknown
// component type.
ENGINE_REGISTER_TYPE(Tagged)

class AssetLoad : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Assets::SetRoot(std::string(ZARNICK_TEST_FIXTURES) + "/assets");
    // The error list outlives a single test, so it is emptied before the tests check that it is
    // empty or read it by position.
    engine::Assets::ClearErrors();
  }
};

TEST_F(AssetLoad, SceneWithTemplateInstancesAndOverrides) {
  ASSERT_TRUE(engine::Assets::LoadScene("Yard"));
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  auto crates = engine::GameObject::FindGameObjectsWithTag("Gate");
  ASSERT_EQ(crates.size(), 2u);
  auto* ground = engine::GameObject::Find("Ground");
  ASSERT_NE(ground, nullptr);

  auto* crate = engine::GameObject::Find("Crate");
  auto* plain = engine::GameObject::Find("Plain");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(plain, nullptr);
  auto* t = crate->GetComponent<Tagged>();
  EXPECT_EQ(t->amount, 9);                      // override
  EXPECT_EQ(t->buddy.get(), ground);            // scene-local id
  // Each instance's reference must lead to its own child. Plain is checked the same way below, so
  // an id resolved to the template's lid or to the other crate's would fail.
  EXPECT_EQ(t->lid.get(), crate->transform()->Find("Lid"));  // template-local id, remapped
  EXPECT_FALSE(crate->transform()->Find("Lid")->gameObject()->activeSelf());
  EXPECT_EQ(crate->transform()->position(), glm::vec3(0, 0, 5));

  auto* tp = plain->GetComponent<Tagged>();
  EXPECT_EQ(tp->amount, 4);                     // the template's value
  EXPECT_EQ(tp->lid.get(), plain->transform()->Find("Lid"));
  // Crate's lid is inactive and this one is active, so an override on one instance does not reach
  // another.
  EXPECT_TRUE(plain->transform()->Find("Lid")->gameObject()->activeSelf());
  // The template itself stays outside the scene.
  EXPECT_EQ(engine::Assets::LoadTemplate("Crate")->scene(), &engine::SceneManager::TemplateStore());
}

TEST_F(AssetLoad, BrokenSceneReportsFileAndMemberAndStillLoads) {
  // Errors go to the log as well as the list, so capturing starts before the load.
  engine::LogCapture log;
  ASSERT_TRUE(engine::Assets::LoadScene("Broken"));
  const auto& errors = engine::Assets::Errors();
  // Looks for a fragment anywhere in the list, so neither the order of the errors nor any text
  // around the fragment matters.
  auto has = [&](const std::string& fragment) {
    for (const auto& e : errors)
      if (e.find(fragment) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Broken.json: objects[0].components[0].fields.amount: expected a whole number"));
  EXPECT_TRUE(has("Broken.json: objects[0].components[0].fields.buddy: no object with id 42"));
  EXPECT_TRUE(has("Broken.json: objects[0].components[1].type: unknown component type \"Nope\""));
  EXPECT_TRUE(has("Broken.json: objects[1].prefab: template \"Missing\" not found"));
  // The faults lie in three different objects, so finding this one shows that loading went on past
  // the first two.
  EXPECT_TRUE(has("Broken.json: objects[2].position: expected 3 numbers"));
  EXPECT_TRUE(log.Contains("unknown component type"));
  EXPECT_NE(engine::GameObject::Find("A"), nullptr);
  EXPECT_NE(engine::GameObject::Find("B"), nullptr);
}

TEST_F(AssetLoad, UnreadableFilesAreReportedNotFatal) {
  auto dir = std::filesystem::temp_directory_path() / "zarnick-asset-test";
  std::filesystem::create_directories(dir / "scenes");
  // The text breaks off in the middle of an object, so the file can be opened but not parsed;
  // "Absent" below covers a file that does not exist.
  std::ofstream(dir / "scenes" / "Bad.json") << "{\"objects\": [ {\"name\": ";
  engine::Assets::SetRoot(dir);
  EXPECT_FALSE(engine::Assets::LoadScene("Bad"));
  EXPECT_FALSE(engine::Assets::LoadScene("Absent"));
  // One error is expected from each failed load, and the size is checked before indexing.
  ASSERT_GE(engine::Assets::Errors().size(), 2u);
  // Bad was loaded first, so its error comes first in the list.
  EXPECT_NE(engine::Assets::Errors()[0].find("Bad.json: not valid JSON"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
