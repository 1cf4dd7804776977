#pragma once
// Materials: a shader name, a main colour and texture, and named float and colour
// parameters ("_Float1") that the shader reads. What a parameter shows is the material's
// business; the renderer passes every parameter to the shader by name.
//   {"type": "Material", "fields": {"shader": "Unlit", "color": [1, 0, 0, 1],
//    "mainTexture": "Checker", "floats": {"_Float1": 1}}}
// A material asset is shared by every renderer that names it; Renderer::material() gives a
// renderer its own copy (see Renderer.h).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/Color.h"
#include "engine/DataAsset.h"
#include "engine/render/Texture.h"

namespace engine {

class Material : public DataAsset {
 public:
  ENGINE_DATA_ASSET(Material, DataAsset, shader, color, mainTexture, floats, colors, textures, renderQueue)

  std::string shader = "Standard";
  Color color = Color::white();      // also reachable as the colour parameter "_Color"
  Ref<Texture> mainTexture;          // also reachable as the texture parameter "_MainTex"
  std::map<std::string, float> floats;
  std::map<std::string, Color> colors;
  std::map<std::string, Ref<Texture>> textures;
  int renderQueue = 2000;            // draw order: opaque 2000, transparent 3000

  // A copy with the same shader, parameters and texture, named "<name> (Instance)"; the
  // caller owns it.
  std::unique_ptr<Material> Clone() const;

  void SetFloat(const std::string& property, float value);
  float GetFloat(const std::string& property) const;  // 0 when the material has no such float
  void SetColor(const std::string& property, Color value);
  Color GetColor(const std::string& property) const;  // black when absent
  void SetTexture(const std::string& property, Texture* texture);
  Texture* GetTexture(const std::string& property) const;
  // True for every parameter the material carries: its floats, colours and textures,
  // "_Color" and "_MainTex".
  bool HasProperty(const std::string& property) const;

  // Changes whenever a parameter changed through this interface, for renderers that cache
  // uniform values.
  uint64_t version() const { return version_; }

 private:
  uint64_t version_ = 1;
};

}  // namespace engine
