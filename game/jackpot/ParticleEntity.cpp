/*
 * Starts the return timer on enabling and cancels it on disabling, so a stale timer cannot cut
 * short the effect's next use.
 */
#include "jackpot/ParticleEntity.h"

#include "ManagerPool.h"
#include "engine/GameObject.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ParticleEntity)

void ParticleEntity::OnEnable() {
  Invoke("ToPool", [this] { ToPool(); }, timer);
}

void ParticleEntity::OnDisable() { CancelInvoke("ToPool"); }

void ParticleEntity::ToPool() { Stellkit::ManagerPool::Pool(gameObject()); }

}  // namespace Project::Zarnick
