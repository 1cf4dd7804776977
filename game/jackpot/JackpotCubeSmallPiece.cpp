#include "jackpot/JackpotCubeSmallPiece.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/tween/Tweens.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(JackpotCubeSmallPiece)

namespace {
const glm::vec3 kTowardsRunner{0.0f, 0.0f, -2.0f};
constexpr float kLift = 0.6f;  // how far the centre is lowered: a low arc, under the camera
}  // namespace

void JackpotCubeSmallPiece::ExplosionSmallPiece(float force, float torqueForce) {
  if (!_rb) return;
  engine::Transform* t = transform();
  // The draws keep this order: strength, centre offset, then the two spin factors.
  const float f = engine::Random::Range(force - 50.0f, force + 50.0f);
  const float o = engine::Random::Range(-0.5f, 0.5f);
  // The centre sits a little on the runner's side of the piece, so the pieces fly up and away
  // down the road instead of into the camera that looks along it.
  const glm::vec3 centre = t->position() + glm::vec3(1.0f, 0.0f, 0.0f) * o + kTowardsRunner;
  _rb->AddExplosionForce(f, centre, 5.0f, kLift, engine::ForceMode::Force);
  const float a = engine::Random::Range(-0.1f, 0.1f);
  const float b = engine::Random::Range(torqueForce - 5.0f, torqueForce + 5.0f);
  _rb->AddTorque(t->right() * a * b, engine::ForceMode::Force);
}

void JackpotCubeSmallPiece::JackpotCubeDestroy() {
  engine::Tweens::DOScale(transform(), 0.0f, 1.0f).SetEase(engine::Ease::Linear).OnComplete([this] {
    gameObject()->SetActive(false);
  });
}

void JackpotCubeSmallPiece::SetTargetMat(engine::Material* mat) {
  if (_meshRenderer) _meshRenderer->SetMaterial(mat);
}

}  // namespace Project::Zarnick
