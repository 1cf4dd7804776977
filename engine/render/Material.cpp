/*
 * Stores and looks up shader parameters by name, sending "_Color" and "_MainTex" to their own
 * fields and other names to the maps. Each setter raises the version, even when the value is
 * unchanged; writing the public fields directly does not.
 */
#include "engine/render/Material.h"

#include "engine/GameObject.h"  // reference codecs

namespace engine {

ENGINE_REGISTER_TYPE(Material)

namespace {
const std::string kColor = "_Color";
const std::string kMainTex = "_MainTex";
}  // namespace

// The version counter is not among the reflected fields, so a copy starts again at 1 whatever the
// source had reached.
std::unique_ptr<Material> Material::Clone() const {
  auto copy = std::make_unique<Material>();
  CopyContext ctx;  // empty: references (the texture) keep pointing at the same assets
  CopyReflected(*copy, const_cast<Material&>(*this), ctx);
  copy->name = name + " (Instance)";
  return copy;
}

void Material::SetFloat(const std::string& property, float value) {
  floats[property] = value;
  ++version_;
}

float Material::GetFloat(const std::string& property) const {
  auto it = floats.find(property);
  return it == floats.end() ? 0.0f : it->second;
}

void Material::SetColor(const std::string& property, Color value) {
  // The field is the only home of "_Color": an entry of that name placed in the map directly would
  // never be read by GetColor.
  if (property == kColor) color = value;
  else colors[property] = value;
  ++version_;
}

Color Material::GetColor(const std::string& property) const {
  if (property == kColor) return color;
  auto it = colors.find(property);
  return it == colors.end() ? Color::black() : it->second;
}

void Material::SetTexture(const std::string& property, Texture* texture) {
  if (property == kMainTex) mainTexture = texture;
  else textures[property] = texture;
  ++version_;
}

Texture* Material::GetTexture(const std::string& property) const {
  if (property == kMainTex) return mainTexture.get();
  auto it = textures.find(property);
  return it == textures.end() ? nullptr : it->second.get();
}

// An entry counts even if its value equals the getter's default, which tells a stored 0 from a
// missing float.
bool Material::HasProperty(const std::string& property) const {
  return property == kColor || property == kMainTex || floats.count(property) || colors.count(property) ||
         textures.count(property);
}

}  // namespace engine
