#pragma once
// Renderers draw their object with materials. The material slots name shared material assets;
// material() gives this renderer its own copy of the first one (made on first use and kept),
// so that changing it changes this object only, while sharedMaterial() is the asset that every
// renderer naming it draws with. A copy of the object (Instantiate) gets its own copies of the
// source's own materials, never the source's.
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer : public Behaviour {
 public:
  ENGINE_REFLECT_BODY(Renderer, Behaviour, sharedMaterials, sortingOrder)
  void CopyFieldsFrom(const Component& src, CopyContext& ctx) override;
  ~Renderer() override;

  std::vector<Ref<Material>> sharedMaterials;
  int sortingOrder = 0;

  Material* sharedMaterial() const;
  void SetSharedMaterial(Material* m);  // slot 0; creates it when there is none

  // This renderer's own copy of slot 0 (none when the slot is empty).
  Material* material();
  // Puts `m` into slot 0 as it is (no copy is made).
  void SetMaterial(Material* m);
  // Own copies of every slot.
  std::vector<Material*> materials();
  // True when the material in `slot` is a copy that this renderer owns.
  bool HasOwnMaterial(size_t slot) const;

  // World-space box around what this renderer draws.
  virtual Bounds bounds() const;

  // The renderers that are enabled on active objects, in enabling order: what the camera draws.
  static const std::vector<Renderer*>& Enabled();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Material* OwnCopy(size_t slot);
  void DropOwned(const Material* m);
  std::vector<std::unique_ptr<Material>> owned_;
};

class Mesh;

// Draws the mesh of the object's MeshFilter.
// No fields of its own: the copy is Renderer's, which gives the copy its own materials.
class MeshRenderer : public Renderer {
 public:
  ENGINE_REFLECT_BODY(MeshRenderer, Renderer)
  Bounds bounds() const override;

  // One slot that shows one of several looks (a button's model per value) instead of one
  // object per look: shows `mesh` (the filter's own when null) in `material` (slot 0's own when
  // null), or hides the renderer when both are null. Writes only what changes, so showing the
  // look already shown costs nothing.
  void ShowLook(Mesh* mesh, Material* material);
};

// Holds the mesh that the MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  ENGINE_COMPONENT(MeshFilter, Component, sharedMesh)
  Ref<Mesh> sharedMesh;
  Mesh* mesh() const;
};

}  // namespace engine
