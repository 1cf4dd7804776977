/*
 * Keeps one process-wide list of enabled renderers and gives a renderer private copies of its
 * materials on demand. A copy is held in owned_ while a slot of sharedMaterials refers to it, so
 * ownership is tested by looking the slot's pointer up in owned_. MeshRenderer adds the geometry,
 * which it takes from the MeshFilter on its object.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/render/Mesh.h"

namespace engine {

ENGINE_REGISTER_TYPE(Renderer)
ENGINE_REGISTER_TYPE(MeshRenderer)
ENGINE_REGISTER_TYPE(MeshFilter)

namespace {
std::vector<Renderer*>& EnabledList() {
  // Never freed: components destroyed during static destruction still remove themselves.
  static auto* list = new std::vector<Renderer*>();
  return *list;
}
}  // namespace

Renderer::~Renderer() { std::erase(EnabledList(), this); }  // scenes torn down without disabling

void Renderer::CopyFieldsFrom(const Component& src, CopyContext& ctx) {
  auto& from = static_cast<const Renderer&>(src);
  // The reflected fields include the slots but not owned_, so the loop below asks the source which
  // of its materials are its own.
  CopyReflected(*this, const_cast<Renderer&>(from), ctx);
  // The source's own materials die with the source: the copy gets copies of them.
  for (size_t i = 0; i < sharedMaterials.size() && i < from.sharedMaterials.size(); ++i)
    if (from.HasOwnMaterial(i)) {
      owned_.push_back(from.sharedMaterials[i]->Clone());
      owned_.back()->name = from.sharedMaterials[i]->name;
      sharedMaterials[i] = owned_.back().get();
    }
}

Material* Renderer::sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0].get(); }

void Renderer::SetSharedMaterial(Material* m) {
  if (sharedMaterials.empty()) sharedMaterials.resize(1);
  Material* old = sharedMaterials[0].get();
  sharedMaterials[0] = m;
  // Must follow the assignment: DropOwned keeps a material that a slot still names, so calling it
  // earlier would keep the replaced copy. Setting the same material again therefore destroys
  // nothing.
  DropOwned(old);
}

bool Renderer::HasOwnMaterial(size_t slot) const {
  if (slot >= sharedMaterials.size()) return false;
  const Material* m = sharedMaterials[slot].get();
  return m && std::any_of(owned_.begin(), owned_.end(), [m](const auto& p) { return p.get() == m; });
}

Material* Renderer::OwnCopy(size_t slot) {
  Material* m = sharedMaterials[slot].get();
  // An own copy is returned as it is, so repeated calls give the same object and earlier changes
  // to it stay.
  if (!m || HasOwnMaterial(slot)) return m;
  owned_.push_back(m->Clone());
  sharedMaterials[slot] = owned_.back().get();
  return owned_.back().get();
}

void Renderer::DropOwned(const Material* m) {
  if (!m) return;
  for (const auto& r : sharedMaterials)
    if (r.get() == m) return;  // still in another slot
  // A shared asset matches nothing in owned_, so only copies made by this renderer are destroyed.
  std::erase_if(owned_, [m](const auto& p) { return p.get() == m; });
}

Material* Renderer::material() { return sharedMaterials.empty() ? nullptr : OwnCopy(0); }

void Renderer::SetMaterial(Material* m) { SetSharedMaterial(m); }

std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  // Slots are copied one by one: two slots naming the same asset end up with two separate copies.
  for (size_t i = 0; i < sharedMaterials.size(); ++i) out.push_back(OwnCopy(i));
  return out;
}

Bounds Renderer::bounds() const {
  Bounds b;
  b.Encapsulate(transform()->position());
  return b;
}

const std::vector<Renderer*>& Renderer::Enabled() { return EnabledList(); }

void Renderer::OnEnable() { EnabledList().push_back(this); }

void Renderer::OnDisable() { std::erase(EnabledList(), this); }

Bounds MeshRenderer::bounds() const {
  const MeshFilter* f = GetComponent<MeshFilter>();
  const Mesh* m = f ? f->mesh() : nullptr;
  // With no mesh, or one with empty bounds, the box falls back to the object's position.
  if (!m || m->bounds().empty()) return Renderer::bounds();
  return m->bounds().Transformed(transform()->localToWorldMatrix());
}

void MeshRenderer::ShowLook(Mesh* mesh, Material* material) {
  if (!mesh && !material) {
    SetEnabled(false);
    return;
  }
  if (mesh) {
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    if (filter->sharedMesh.get() != mesh) filter->sharedMesh = mesh;
  }
  if (material && sharedMaterial() != material) SetSharedMaterial(material);
  // Also brings back a renderer that an earlier call with two nulls had hidden.
  SetEnabled(true);
}

Mesh* MeshFilter::mesh() const { return sharedMesh.get(); }

}  // namespace engine
