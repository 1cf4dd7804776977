#pragma once
// Asset files (JSON) under the asset root:
//   scenes/<Name>.json     {"objects": [node, ...]}
//   prefabs/**/<Name>.json one node: a template ("prefab"), loaded once, never woken
//   data/**/<Name>.json    {"type": "GameData", "fields": {...}}: a data asset
//   resources/<path>.json  a data asset or a template, loaded by path (Resources::Load)
// A node: {"id", "name", "tag", "layer", "active", "position", "rotation" (Euler degrees),
//   "scale", "components": [{"type", "id", "enabled", "fields": {...}}], "children": [...]}
// or an instance of a template: {"prefab": "Gate", "id", "name", "active", "position", ...,
//   "overrides": {"<child path, \"\" for the root>": {"active": false, "Gate": {"Amount": 5},
//   "Socket#1": {...}}}, "children": [...]}.
// A reference field holds a local id (3 or {"ref": 3, "path": "A/B", "component": "Socket"}),
// a template ({"prefab": "Button"}) or an asset ("Name" or {"asset": "Name"}).
// Every error names the file and the member, is logged, and loading goes on with defaults.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/GameObject.h"

namespace engine {

class Scene;

class Assets {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();

  static GameObject* LoadTemplate(std::string_view name);
  template <class T>
  static T* LoadTemplateComponent(std::string_view name) {
    GameObject* go = LoadTemplate(name);
    return go ? go->GetComponent<T>() : nullptr;
  }

  static DataAsset* LoadDataAsset(std::string_view name);
  template <class T>
  static T* Get(std::string_view name) {
    return dynamic_cast<T*>(LoadDataAsset(name));
  }
  // An asset made in code (tests, defaults); owned by the asset store like a loaded one.
  template <class T>
  // NOLINTNEXTLINE(performance-unnecessary-value-param): it is moved; clang-tidy 14 misses moves into T's members
  static T* Create(std::string name) {
    auto* t = new T();
    t->name = std::move(name);
    Register(t);
    return t;
  }
  static void Register(DataAsset* asset);  // takes ownership, calls OnEnable
  // An asset the engine makes in code when no file of that name exists (the primitive meshes,
  // the white texture), so that asset files can name it like any other. The store owns what
  // `make` returns; it is made again after UnloadAll.
  static void RegisterBuiltin(std::string name, std::function<DataAsset*()> make);

  // Builds the scene file into the active scene (which is reset first). False on failure.
  static bool LoadScene(std::string_view name);
  static bool LoadSceneFile(const std::filesystem::path& file);
  // Builds the objects of a scene document into the active scene without resetting it.
  static std::vector<GameObject*> BuildSceneJson(const Json& doc, const std::string& fileLabel);
  static GameObject* BuildTemplateJson(const Json& node, const std::string& fileLabel);
  static DataAsset* BuildDataAssetJson(const Json& doc, const std::string& name, const std::string& fileLabel);

  // Finds an asset file by stem in a category folder ("prefabs", "data", "scenes").
  static std::filesystem::path FindFile(std::string_view category, std::string_view name);
  static std::vector<std::filesystem::path> ListFiles(std::string_view category);
  // How load errors name a file: its path from the folder above the asset root
  // ("assets/data/LevelData.json").
  static std::string FileLabel(const std::filesystem::path& file);
  // Reads and parses a file; on failure logs "file: message" and returns a discarded value.
  static Json ReadJsonFile(const std::filesystem::path& file, std::string* error = nullptr);

  static const std::vector<std::string>& Errors();
  // Adds a load error (one line naming the file and member) to Errors() and logs it.
  static void ReportError(const std::string& line);
  static void ClearErrors();
  static void UnloadAll();  // forgets templates and data assets (tests)
  static std::vector<DataAsset*> LoadedDataAssets();
};

class Resources {
 public:
  static Object* Load(std::string_view path);
  template <class T>
  static T* Load(std::string_view path) {
    Object* o = Load(path);
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_base_of_v<Component, T>)
      if (auto* go = dynamic_cast<GameObject*>(o)) return go->GetComponent<T>();
    return nullptr;
  }
  // The file is read and parsed on a background thread; the objects are built on the main
  // thread in the frame's drain step, then `done` runs there (with null on failure).
  static void LoadAsync(std::string path, std::function<void(Object*)> done);
  // Frees loaded templates and data assets that nothing in the scenes references (by Ref
  // fields reachable from scene components). Returns how many were freed.
  static size_t UnloadUnusedAssets();
};

}  // namespace engine
