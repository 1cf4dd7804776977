/*
 * Routes the hand animator's events back into its own triggers and a pooled heart spawn, from
 * Awake until OnDestroy.
 */
#include "jackpot/LevelEndAnim.h"

#include "ManagerPool.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(LevelEndAnim)

LevelEndAnim::LevelEndAnim() { all_.push_back(this); }

LevelEndAnim::~LevelEndAnim() { std::erase(all_, this); }

void LevelEndAnim::Awake() {
  if (!HandAnim) return;
  // The handlers capture a raw this; passing it as owner lets OnDestroy remove all three in one
  // call.
  HandAnim->AddEventHandler("HandSlapAnim", this, [this] { HandSlapAnim(); });
  HandAnim->AddEventHandler("HandIdleAnim", this, [this] { HandIdleAnim(); });
  HandAnim->AddEventHandler("HeartParticleSpawn", this, [this] { HeartParticleSpawn(); });
}

void LevelEndAnim::OnDestroy() {
  if (HandAnim) HandAnim->RemoveEventHandlers(this);
}

void LevelEndAnim::HandSlapAnim() {
  if (HandAnim) HandAnim->SetTrigger("slap");
}

void LevelEndAnim::HandIdleAnim() {
  if (HandAnim) HandAnim->SetTrigger("idle");
}

void LevelEndAnim::HeartParticleSpawn() {
  engine::GameObject* heart = Stellkit::ManagerPool::Spawn(HeartParticle.get());
  if (!heart) return;
  heart->transform()->SetPosition(transform()->position() + glm::vec3(0.0f, 0.5f, 0.0f));
  // Activated after placing, so anything that runs on enabling already sees the final position.
  heart->SetActive(true);
}

}  // namespace Project::Zarnick
