// Canvas layers: layers made on demand, screens loaded by name (blocking and in the
// background), one screen per layer, the created-screen hook, and the single manager.
#include <chrono>
#include <thread>

#include "AsyncStellkitTest.h"
#include "CanvasBase.h"
#include "ManagerCanvas.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"

namespace {

using engine::GameObject;
using Stellkit::DataCanvas;
using Stellkit::ManagerCanvas;

// Drives the canvas manager from request to visible screen. The fixture writes screen templates as
// JSON resources, builds a manager with a layer template, raises show requests through the static
// hook and steps frames until the request's task ends. The tests then read the manager's layers
// and their children. Two screen components stand in for real screens: one keeps the string it is
// given, the other leaves custom data to the base. The hooks and the manager instance are static,
// so state left by one test could reach the next.
class Popup : public Stellkit::CanvasBase {
  ENGINE_COMPONENT(Popup, Stellkit::CanvasBase)
  std::string text;
  void CustomData(Quorvane::object customData) override {
    // The pointer form of any_cast gives null for another type instead of throwing, so data that
    // is not a std::string leaves text as it was.
    if (auto* s = std::any_cast<std::string>(&customData)) text = *s;
  }
};
ENGINE_REGISTER_TYPE(Popup)

class Plain : public Stellkit::CanvasBase {
  ENGINE_COMPONENT(Plain, Stellkit::CanvasBase)
};
ENGINE_REGISTER_TYPE(Plain)

class CanvasLayers : public stellkittest::AsyncStellkitTest {
 protected:
  void SetUp() override {
    AsyncStellkitTest::SetUp();
    // Set before any request is raised, because requests name a screen only by its resource name,
    // without a path.
    engine::Assets::SetRoot(dataDir / "assets");
    std::filesystem::create_directories(dataDir / "assets" / "resources");
    // The sort orders differ on purpose: with layer -1 a Popup belongs on layer 3 and a Plain on
    // layer 0.
    Screen("Popup", 3, "Popup");
    Screen("Plain", 0, "Plain");
  }
  void TearDown() override {
    // Listeners can hold references to a test's local variables, as the created-screen hook below
    // does. Left registered in a static hook, they would be called after those locals are gone.
    ManagerCanvas::CallCanvasShow.ClearAll();
    ManagerCanvas::CallCanvasCreated.ClearAll();
    AsyncStellkitTest::TearDown();
  }
  // Writes a template holding a Canvas with the given sort order and one screen component. The
  // file name without its extension is the name a request must use.
  void Screen(const char* name, int sortingOrder, const char* screenType) {
    engine::Json node = {
        {"name", name},
        {"components", {{{"type", "Canvas"}, {"fields", {{"sortingOrder", sortingOrder}}}}, {{"type", screenType}}}}};
    WriteFile(dataDir / "assets" / "resources" / (std::string(name) + ".json"), node.dump());
  }
  static ManagerCanvas* MakeManager(const char* name = "Canvases") {
    GameObject* go = GameObject::Create(name);
    // Kept inactive while it is assembled, so that layerTemplate is already assigned when the
    // manager starts up.
    go->SetActive(false);
    go->AddComponent<engine::RectTransform>();
    GameObject* layer = GameObject::Create("LayerTemplate", go->transform());
    layer->AddComponent<engine::RectTransform>();
    auto* manager = go->AddComponent<ManagerCanvas>();
    manager->layerTemplate = layer->GetComponent<engine::RectTransform>();
    // Activation builds the initial layers within this call: tests read them right after it, with
    // no frame stepped.
    go->SetActive(true);
    return manager;
  }
  // Raises the request and runs frames until its task ends.
  engine::Task<void> Show(DataCanvas request) {
    auto task = ManagerCanvas::CallCanvasShow.Invoke(std::move(request));
    // A background load reads its file on a real thread: give it real time between frames.
    slow.RunUntil(
        [&] {
          if (!task.IsCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return task.IsCompleted();
        },
        60000);  // a safety bound only, far above what a loaded machine needs
    // The task may have failed, or still be pending if the bound was reached, so callers check its
    // state themselves.
    return task;
  }
  // Lists the names of the live screens on a layer. A replaced screen stays a child until the
  // frame ends, so children waiting for destruction are skipped. The layer must already exist, as
  // the index is not checked.
  static std::vector<std::string> Screens(ManagerCanvas* m, int layer) {
    std::vector<std::string> out;
    for (engine::Transform* t : m->layers[static_cast<size_t>(layer)]->transform()->children())
      if (!t->gameObject()->IsDestroyPending()) out.push_back(t->gameObject()->name);
    return out;
  }
};

TEST_F(CanvasLayers, ElevenLayersFromTheStartAndMoreOnDemand) {
  ManagerCanvas* m = MakeManager();
  ASSERT_EQ(m->layers.size(), 11u);
  EXPECT_EQ(m->layers[0]->gameObject()->name, "Layer_0");
  EXPECT_EQ(m->layers[10]->gameObject()->name, "Layer_10");
  EXPECT_TRUE(m->layers[4]->gameObject()->activeSelf());
  EXPECT_FALSE(m->layerTemplate->gameObject()->activeSelf());

  // The request holds the screen name, the layer, whether to load in the background, and the
  // custom data. Layer 15 with 11 layers present adds 11 to 15, so the size becomes 16 and index
  // still equals layer number.
  auto task = Show({"Plain", 15, false, {}});
  ASSERT_TRUE(task.IsCompletedSuccessfully());
  ASSERT_EQ(m->layers.size(), 16u);
  EXPECT_EQ(m->layers[15]->gameObject()->name, "Layer_15");
  EXPECT_EQ(Screens(m, 15), std::vector<std::string>{"Plain(Clone)"});
  // The template asked for sort order 0; the layer named in the request replaces it.
  EXPECT_EQ(m->layers[15]->transform()->GetChild(0)->gameObject()->GetComponent<engine::Canvas>()->sortingOrder, 15);
}

TEST_F(CanvasLayers, ScreenLandsOnItsOwnSortOrderWithItsDataAndIsShown) {
  ManagerCanvas* m = MakeManager();
  GameObject* created = nullptr;
  bool activeWhenCreated = true;
  ManagerCanvas::CallCanvasCreated.Register(
      true, Quorvane::Core::TaskDelegate<GameObject*>([&](GameObject* copy) -> engine::Task<void> {
        created = copy;
        // Recorded inside the hook, since by the time the request's task ends the screen is
        // already active.
        activeWhenCreated = copy->activeSelf();
        co_return;
      }));

  for (bool async : {true, false}) {
    SCOPED_TRACE(async);
    // Layer -1 means the request names none, so the template's sort order 3 picks the layer.
    auto task = Show({"Popup", -1, async, std::string("hello")});
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    ASSERT_EQ(Screens(m, 3), std::vector<std::string>{"Popup(Clone)"});
    // The newest screen is the last child. In the second pass the first Popup still sits before
    // it, waiting for the frame to end.
    GameObject* screen = m->layers[3]->transform()->GetChild(m->layers[3]->transform()->childCount() - 1)->gameObject();
    EXPECT_EQ(created, screen);
    EXPECT_FALSE(activeWhenCreated);  // prepared before it is shown
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_EQ(screen->GetComponent<engine::Canvas>()->sortingOrder, 3);
    EXPECT_EQ(screen->GetComponent<Popup>()->text, "hello");
    EXPECT_TRUE(screen->GetComponent<Popup>()->IsRegistered());
    slow.Step();  // the previous one, if any, is gone at the end of the frame
  }
}

TEST_F(CanvasLayers, OneScreenPerLayerAndScreensCloseThemselves) {
  ManagerCanvas* m = MakeManager();
  Show({"Popup", 2, false, {}});
  // Same layer as the Popup, so this request replaces it. Both name layer 2, which overrides their
  // own sort orders of 3 and 0.
  Show({"Plain", 2, false, {}});
  slow.Step();
  ASSERT_EQ(Screens(m, 2), std::vector<std::string>{"Plain(Clone)"});
  EXPECT_EQ(m->layers[2]->transform()->childCount(), 1);

  auto* plain = m->layers[2]->transform()->GetChild(0)->gameObject()->GetComponent<Plain>();
  // A Ref turns false once its object is destroyed, so it can still be tested after the frames
  // below; the raw pointer plain cannot.
  engine::Ref<GameObject> screen = plain->gameObject();
  // Unregistering happens within this call, while the destruction and the end of the task are
  // awaited over the next frames.
  auto closing = plain->RemoveCanvas();
  EXPECT_FALSE(plain->IsRegistered());
  slow.RunFrames(2);
  EXPECT_TRUE(closing.IsCompletedSuccessfully());
  EXPECT_FALSE(screen);
}

TEST_F(CanvasLayers, MissingOrWrongResourcesShowNothing) {
  ManagerCanvas* m = MakeManager();
  engine::LogCapture log;
  auto task = Show({"Nowhere", -1, true, {}});
  // A missing resource is reported in the log; the task itself does not fail.
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_TRUE(log.Contains("Canvases:originalNotFound:Nowhere"));
  for (int i = 0; i <= 10; ++i) EXPECT_TRUE(Screens(m, i).empty()) << i;

  // Data the screen does not take is reported by the base.
  log.Clear();
  Show({"Plain", -1, false, 5});
  EXPECT_TRUE(log.Contains("Plain(Clone):Looks Like You Forgot to Override CustomData!"));
}

// A template whose canvas asks for a negative layer is refused with its name, unless the
// request names a layer itself.
TEST_F(CanvasLayers, ANegativeSortOrderWithoutACustomLayerIsAnErrorNamingTheTemplate) {
  ManagerCanvas* m = MakeManager();
  Screen("Below", -3, "Plain");
  for (bool async : {false, true}) {
    SCOPED_TRACE(async);
    engine::LogCapture log;
    auto task = Show({"Below", -1, async, {}});
    // Only completion is required here: the refusal surfaces as an exception entry in the log, so
    // success is not claimed for the task.
    EXPECT_TRUE(task.IsCompleted());
    // Both the template name and the sort order must stand in one and the same exception entry.
    bool named = false;
    for (const auto& e : log.Entries())
      named |= e.type == engine::LogType::Exception && e.message.find("Below") != std::string::npos &&
               e.message.find("sort order -3") != std::string::npos;
    EXPECT_TRUE(named);
    // Stops the test here on a mismatch, because the loop below indexes layers 0 to 10. It also
    // shows that the refusal added no layer.
    ASSERT_EQ(m->layers.size(), 11u);
    for (int i = 0; i <= 10; ++i) EXPECT_TRUE(Screens(m, i).empty()) << i;
  }
  auto placed = Show({"Below", 2, false, {}});
  EXPECT_TRUE(placed.IsCompletedSuccessfully());
  EXPECT_EQ(Screens(m, 2), std::vector<std::string>{"Below(Clone)"});
}

TEST_F(CanvasLayers, SecondManagerRemovesItselfAndTheFirstKeepsServing) {
  ManagerCanvas* first = MakeManager("First");
  // Held by Ref because this manager destroys itself. It is unregistered at once but exists until
  // the frame ends.
  engine::Ref<ManagerCanvas> second = MakeManager("Second");
  EXPECT_FALSE(second->IsRegistered());
  slow.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(ManagerCanvas::ins.get(), first);
  Show({"Plain", 1, false, {}});
  EXPECT_EQ(Screens(first, 1), std::vector<std::string>{"Plain(Clone)"});

  // Once the manager is gone, requests find no listener.
  engine::DestroyImmediate(first->gameObject());
  EXPECT_FALSE(ManagerCanvas::ins);
  // Invoked directly, with no frames run: without a listener the returned task is already
  // complete.
  auto task = ManagerCanvas::CallCanvasShow.Invoke(DataCanvas{"Plain", 1, false, {}});
  EXPECT_TRUE(task.IsCompletedSuccessfully());
}

}  // namespace
