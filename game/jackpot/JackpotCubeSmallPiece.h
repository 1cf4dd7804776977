#pragma once
// One fragment of a jackpot cube: hidden and physically free until the cube bursts, then
// thrown, then shrunk away.
#include "engine/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"  // Renderer.h only declares it
#include "engine/render/Renderer.h"

namespace Project::Zarnick {

class JackpotCubeSmallPiece : public engine::MonoBehaviour {
  ENGINE_COMPONENT(JackpotCubeSmallPiece, engine::MonoBehaviour, _rb, _meshRenderer)

  engine::Ref<engine::Rigidbody> _rb;
  engine::Ref<engine::MeshRenderer> _meshRenderer;

  // A push of about `force` from a point beside the piece, lifted, and a small spin about its
  // own right axis (the same throw as a cube's sockets).
  void ExplosionSmallPiece(float force, float torqueForce);
  void JackpotCubeDestroy();
  void SetTargetMat(engine::Material* mat);
};

}  // namespace Project::Zarnick
