// The asset and level loader on arbitrary JSON: as a template (a level), a scene and a data
// asset, with the game's own types registered and its templates at hand. Nothing may crash;
// what loads may be copied and destroyed like any level.
#include <cstdint>
#include <string>

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEnabled(false);
  engine::Assets::SetRoot(ZARNICK_FUZZ_ASSETS);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const engine::Json doc = engine::Json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;

  if (engine::GameObject* level = engine::Assets::BuildTemplateJson(doc, "fuzz.json")) {
    engine::GameObject* copy = engine::SceneManager::Instantiate(level);
    if (copy) engine::SceneManager::DestroyImmediate(copy);
  }
  engine::Assets::BuildSceneJson(doc, "fuzz.json");
  engine::Assets::BuildDataAssetJson(doc, "FuzzAsset", "fuzz.json");

  engine::SceneManager::ResetAll();
  engine::Assets::UnloadAll();
  engine::Assets::ClearErrors();
  return 0;
}
