/*
 * Simulates and emits particles held in one float block that is split into parallel arrays. A hook
 * in the tween stage calls StepAll, which runs Simulate on each enabled, started system: it ages
 * and moves the living, removes the dead, then emits for the stretch of time just passed. Without
 * gravity, positions are not touched; the time owed gathers in drift_ and is added when
 * particles() builds its view. The counter changes_ tells that view when it is stale. Play, Stop,
 * Pause and Clear only set state, for this system or for its children as well.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

ENGINE_REGISTER_TYPE(ParticleSystem)

namespace {
constexpr float kPi = 3.14159265358979323846f;
const glm::vec3 kGravity(0, -9.81f, 0);

std::vector<ParticleSystem*>& EnabledSystems() {
  // Never freed: components destroyed during static destruction still remove themselves.
  static auto* list = new std::vector<ParticleSystem*>();
  return *list;
}

Color Lerp(const Color& a, const Color& b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}
}  // namespace

ParticleSystem::~ParticleSystem() { std::erase(EnabledSystems(), this); }

const std::vector<ParticleSystem*>& ParticleSystem::Enabled() { return EnabledSystems(); }

void ParticleSystem::OnEnable() {
  static const bool hooked [[maybe_unused]] = (Engine::AddStageHook(FrameStage::Tweens, &ParticleSystem::StepAll, -1000), true);
  EnabledSystems().push_back(this);
  // The flags are reset before Play because Play merely resumes a paused system and ignores one
  // that is already emitting; either would skip the fresh start.
  if (playOnAwake) {
    Clear(false);
    running_ = emitting_ = paused_ = false;
    Play(false);
  }
}

void ParticleSystem::OnDisable() {
  std::erase(EnabledSystems(), this);
  Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
  paused_ = false;
}

// Hints for the processor's cache only, with no effect on results. The pose slots are known only
// after a first world-space emission, hence the checks.
void ParticleSystem::PrefetchStep() const {
  __builtin_prefetch(block_.get(), 1);
  if (hasSlot_) Transform::PrefetchSlot(poseSlot_);
  if (parentSeen_) {
    Transform::PrefetchSlot(parentSlot_);
    __builtin_prefetch(
        &detail::g_poseChunks[parentSlot_ >> detail::kPoseChunkShift]->owners[parentSlot_ & detail::kPoseChunkMask]);
  }
}

void ParticleSystem::StepAll() {
  // Nothing a step does enables or disables a system, so the list holds still during the pass.
  const std::vector<ParticleSystem*>& list = EnabledSystems();
  const size_t n = list.size();
  // The object itself is fetched eight places ahead and the data it points to four ahead, since
  // PrefetchStep has to read the object's fields to find that data.
  constexpr size_t kObjectAhead = 8, kDataAhead = 4;
  for (size_t i = 0; i < n; ++i) {
    if (i + kObjectAhead < n) {
      const char* next = reinterpret_cast<const char*>(list[i + kObjectAhead]);
      for (size_t at = 0; at < sizeof(ParticleSystem); at += 64) __builtin_prefetch(next + at);
    }
    if (i + kDataAhead < n) list[i + kDataAhead]->PrefetchStep();
    ParticleSystem* p = list[i];
    if (!p->started()) continue;
    p->Simulate(p->useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
  }
}

template <class F>
void ParticleSystem::ForEachTarget(bool withChildren, F&& fn) {
  if (!withChildren || !gameObject()) {
    fn(this);
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) fn(p);
}

// A paused system picks up where it stopped, keeping its clock and random sequence. One that has
// stopped emitting starts over from time 0, while particles still alive from before live on. With
// autoRandomSeed off, each fresh start seeds the same sequence.
void ParticleSystem::Play(bool withChildren) {
  ForEachTarget(withChildren, [](ParticleSystem* p) {
    if (p->paused_) {
      p->paused_ = false;
      return;
    }
    if (p->emitting_) return;
    p->rng_.seed(p->autoRandomSeed ? static_cast<uint32_t>(Random::Engine()()) : p->randomSeed);
    p->time_ = 0;
    p->delayLeft_ = std::max(p->startDelay, 0.0f);
    p->rateCarry_ = 0;
    p->emitting_ = p->running_ = true;
    // Room is made up front so that steady emission seldom has to grow the block.
    p->Reserve(p->ExpectedLive());
  });
}

// With plain StopEmitting, running_ stays set until Simulate finds the last particle gone. Pausing
// is lifted as well, as otherwise the remaining particles would stay frozen.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForEachTarget(withChildren, [behavior](ParticleSystem* p) {
    p->emitting_ = false;
    p->paused_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
      p->ClearParticles();
      p->running_ = false;
    }
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEachTarget(withChildren, [](ParticleSystem* p) {
    if (p->isPlaying()) p->paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEachTarget(withChildren, [](ParticleSystem* p) { p->ClearParticles(); });
}

// The block is kept for reuse. Raising changes_ makes particles() drop the view it had built.
void ParticleSystem::ClearParticles() {
  count_ = 0;
  drift_ = 0;
  ++changes_;
}

// An estimate of how many particles live at once: a rate of 10 with lifetimes of 2 to 3 s gives
// 31, and a burst of 5 in 2 cycles brings it to 41. maxParticles caps the result.
int ParticleSystem::ExpectedLive() const {
  double live = std::max(rateOverTime, 0.0f) * std::max(startLifetime.x, startLifetime.y) + 1.0;
  for (const ParticleBurst& b : bursts) live += static_cast<double>(std::max(b.count, 0)) * std::max(b.cycles, 1);
  return static_cast<int>(std::min(live, static_cast<double>(std::max(maxParticles, 0))));
}

// Only ever grows. Each array's start depends on the capacity (ages at 0, lifetimes at c, sizes at
// 2c, positions at 3c, velocities at 6c), so the arrays are copied one by one. Pointers taken from
// ages() and its siblings before a call are invalid after growth.
void ParticleSystem::Reserve(int capacity) {
  if (capacity <= capacity_) return;
  auto block = std::make_unique<float[]>(static_cast<size_t>(capacity) * kFloatsPerParticle);
  if (count_ > 0) {
    const auto n = static_cast<size_t>(count_);
    const auto c = static_cast<size_t>(capacity);
    std::copy_n(ages(), n, block.get());
    std::copy_n(lifetimes(), n, block.get() + c);
    std::copy_n(startSizes(), n, block.get() + 2 * c);
    std::copy_n(positions(), n, reinterpret_cast<glm::vec3*>(block.get() + 3 * c));
    std::copy_n(velocities(), n, reinterpret_cast<glm::vec3*>(block.get() + 6 * c));
  }
  block_ = std::move(block);
  capacity_ = capacity;
}

// A 32-bit draw keeps its upper 24 bits, which a float holds exactly, so the largest result is
// 16777215/16777216 and 1 is not reached.
float ParticleSystem::Random01() { return static_cast<float>(rng_() >> 8) / static_cast<float>(1u << 24); }

// Gives the matrix for positions and, apart from it, the rotation without scale for velocities. Up
// to eight levels fit in the inline array; a ninth moves the chain to the vector.
void ParticleSystem::WorldPose(glm::mat4& toWorld, glm::quat& turn) {
  // The chain from this transform up; levels are composed root first, as the transform's own
  // world matrix is.
  constexpr int kInline = 8;
  const TransformPose* inlineChain[kInline];
  std::vector<const TransformPose*> deep;
  const TransformPose** chain = inlineChain;
  int n = 0;
  for (const TransformPose* pose = &Transform::PoseAt(poseSlot_);;) {
    if (n == kInline && deep.empty()) deep.assign(inlineChain, inlineChain + kInline);
    if (n >= kInline) deep.push_back(pose);
    else inlineChain[n] = pose;
    ++n;
    const Transform* parent = pose->parent;
    if (!parent) break;
    if (n > 1) {
      pose = &Transform::PoseAt(parent->poseSlot());
      continue;
    }
    // The slot kept for the parent is its own while the table names it the slot's owner.
    if (parent != parentSeen_ ||
        detail::g_poseChunks[parentSlot_ >> detail::kPoseChunkShift]->owners[parentSlot_ & detail::kPoseChunkMask] != parent) {
      parentSeen_ = parent;
      parentSlot_ = parent->poseSlot();
    }
    pose = &Transform::PoseAt(parentSlot_);
  }
  if (n > kInline) chain = deep.data();
  toWorld = glm::mat4(1.0f);
  turn = glm::quat(1, 0, 0, 0);
  // The chain was gathered from child to root, so it is walked backwards. A skipped root leaves
  // the identity in place, and the next level multiplies onto that.
  for (int i = n - 1; i >= 0; --i) {
    const TransformPose& pose = *chain[i];
    // A level at rest under its parent (a trail on its button) changes nothing.
    if (pose.position == glm::vec3(0.0f) && pose.rotation == glm::quat(1, 0, 0, 0) && pose.scale == glm::vec3(1.0f)) continue;
    // Translation x rotation x scale, written out: the products of the three matrices give
    // these same columns.
    glm::mat4 local = glm::mat4_cast(pose.rotation);
    local[0] *= pose.scale.x;
    local[1] *= pose.scale.y;
    local[2] *= pose.scale.z;
    local[3] = glm::vec4(pose.position, 1.0f);
    toWorld = i == n - 1 ? local : toWorld * local;
    turn = i == n - 1 ? pose.rotation : turn * pose.rotation;
  }
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  // Set here too, so that particles emitted by hand without Play count as running until the last
  // one dies.
  running_ = true;
  // A trail emits a particle or two per frame from a moving object: its pose is computed once
  // per batch, not once per particle.
  glm::mat4 toWorld(1.0f);
  glm::quat turn(1, 0, 0, 0);
  const bool world = simulationSpace == ParticleSystemSimulationSpace::World && gameObject();
  if (world) {
    if (!hasSlot_) {
      poseSlot_ = transform()->poseSlot();
      hasSlot_ = true;
    }
    WorldPose(toWorld, turn);
  }
  for (int i = 0; i < count; ++i) EmitOne(world ? &toWorld : nullptr, turn);
}

void ParticleSystem::EmitOne(const glm::mat4* toWorld, const glm::quat& turn) {
  // At the limit new particles are dropped; no older one makes way for them.
  if (count_ >= std::max(maxParticles, 0)) return;
  glm::vec3 pos(0.0f), dir(0, 0, 1);
  auto unitVector = [&] {
    // A uniform height and a uniform angle spread directions evenly over the sphere, without
    // crowding at the poles: z = 0.6 gives a ring of radius 0.8.
    float z = 2 * Random01() - 1, a = 2 * kPi * Random01();
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return glm::vec3(r * std::cos(a), r * std::sin(a), z);
  };
  switch (shape) {
    case ParticleSystemShapeType::Point: break;
    case ParticleSystemShapeType::Sphere:
    case ParticleSystemShapeType::Hemisphere:
      dir = unitVector();
      if (shape == ParticleSystemShapeType::Hemisphere) dir.z = std::fabs(dir.z);  // the forward half
      // The cube root fills the volume evenly: a draw of 0.125 lands at half the radius, and that
      // inner ball holds an eighth of the volume.
      pos = dir * shapeRadius * std::cbrt(Random01());
      break;
    case ParticleSystemShapeType::Cone: {
      // From a disc facing forward, leaning outwards by up to the cone's angle at its rim.
      float a = 2 * kPi * Random01(), r = std::sqrt(Random01());
      glm::vec2 disc(std::cos(a) * r, std::sin(a) * r);
      pos = glm::vec3(disc * shapeRadius, 0);
      // The lean grows with the distance from the centre: at 30 degrees, a particle halfway out
      // leans 15. The square root in r spreads the starts evenly over the disc.
      float lean = glm::radians(std::clamp(shapeAngle, 0.0f, 90.0f)) * r;
      dir = glm::vec3(std::cos(a) * std::sin(lean), std::sin(a) * std::sin(lean), std::cos(lean));
      break;
    }
    case ParticleSystemShapeType::Box: pos = (glm::vec3(Random01(), Random01(), Random01()) - 0.5f) * shapeBox; break;
  }
  // The lower bound keeps the division by lifetime in particles() away from zero.
  const float lifetime = std::max(RandomIn(startLifetime), 1e-4f);
  const float speed = RandomIn(startSpeed);
  const float size = RandomIn(startSize);
  glm::vec3 velocity = dir * speed;
  if (toWorld) {
    // The position takes the full matrix, scale included, while the velocity is only turned, so a
    // scaled parent widens the shape without speeding particles up.
    pos = glm::vec3(*toWorld * glm::vec4(pos, 1.0f));
    velocity = turn * velocity;
  }
  if (count_ == capacity_) Reserve(std::max({8, 2 * capacity_, ExpectedLive()}));
  const auto i = static_cast<size_t>(count_++);
  ages()[i] = 0.0f;
  lifetimes()[i] = lifetime;
  startSizes()[i] = size;
  positions()[i] = pos;
  velocities()[i] = velocity;
  ++changes_;
}
void ParticleSystem::EmitInterval(float from, float to) {
  if (to <= from) return;
  rateCarry_ += std::max(rateOverTime, 0.0f) * (to - from);
  int n = static_cast<int>(rateCarry_);
  rateCarry_ -= static_cast<float>(n);
  for (const ParticleBurst& b : bursts)
    for (int k = 0; k < std::max(b.cycles, 1); ++k) {
      float at = b.time + static_cast<float>(k) * std::max(b.repeatInterval, 1e-4f);
      if (at >= from && at < to) n += std::max(b.count, 0);
    }
  Emit(n);
}

void ParticleSystem::SettleDrift() {
  if (drift_ == 0.0f) return;
  const float* age = ages();
  glm::vec3* pos = positions();
  const glm::vec3* vel = velocities();
  for (int i = 0; i < count_; ++i) pos[i] += vel[i] * std::min(drift_, age[i]);
  drift_ = 0.0f;
}

void ParticleSystem::Simulate(float dt) {
  if (paused_ || dt < 0) return;
  ++changes_;
  // Move the living first: particles born in this step start at age 0.
  if (count_ > 0) {
    float* age = ages();
    float* life = lifetimes();
    bool anyDead = false;
    for (int i = 0; i < count_; ++i) {
      age[i] += dt;
      anyDead |= age[i] >= life[i];
    }
    if (gravityModifier != 0.0f) {
      glm::vec3 g = kGravity * gravityModifier;
      if (simulationSpace == ParticleSystemSimulationSpace::Local && gameObject()) g = glm::inverse(transform()->rotation()) * g;
      SettleDrift();
      glm::vec3* pos = positions();
      glm::vec3* vel = velocities();
      for (int i = 0; i < count_; ++i) {
        vel[i] += g * dt;
        pos[i] += vel[i] * dt;
      }
    } else {
      // A single addition stands in for moving every particle. Those born later are not
      // overcharged, as particles() limits the owed time to the particle's age.
      drift_ += dt;
    }
    if (anyDead) {
      // Kept in birth order.
      float* size = startSizes();
      glm::vec3* pos = positions();
      glm::vec3* vel = velocities();
      int w = 0;
      for (int r = 0; r < count_; ++r) {
        if (age[r] >= life[r]) continue;
        // Survivors slide down over the gaps: with the second of three dead, the third moves to
        // index 1 and the count becomes 2. All five arrays must move together.
        if (w != r) {
          age[w] = age[r];
          life[w] = life[r];
          size[w] = size[r];
          pos[w] = pos[r];
          vel[w] = vel[r];
        }
        ++w;
      }
      count_ = w;
    }
  }
  if (count_ == 0) drift_ = 0.0f;

  if (emitting_) {
    float step = dt;
    if (delayLeft_ > 0) {
      // Only the part of the step left after the delay emits: 0.05 s of delay in a step of 0.08 s
      // leaves 0.03 s.
      float used = std::min(delayLeft_, step);
      delayLeft_ -= used;
      step -= used;
    }
    if (delayLeft_ <= 0 && step > 0) {
      const float length = std::max(duration, 1e-3f);
      float from = time_, to = time_ + step;
      if (looping) {
        // One step may cross the end of the cycle several times. With a length of 1, time 0.9 and
        // a step of 0.3, it emits for 0.9..1, then for 0..0.2, and time_ becomes 0.2. The cap on
        // wraps bounds the work for a huge step.
        for (int wraps = 0; to >= length && wraps < 10000; ++wraps) {
          EmitInterval(from, length);
          to -= length;
          from = 0;
        }
        EmitInterval(from, to);
        time_ = to;
      } else if (to >= length) {
        EmitInterval(from, length);
        time_ = length;
        emitting_ = false;
      } else {
        EmitInterval(from, to);
        time_ = to;
      }
    }
  }
  if (!emitting_ && count_ == 0) running_ = false;
}

// The view is rebuilt at most once per change, and the returned reference shows the new contents
// after the next rebuild. Colours and size curves are read from the system at that moment, not
// stored per particle.
const std::vector<Particle>& ParticleSystem::particles() const {
  if (viewAt_ == changes_) return view_;
  viewAt_ = changes_;
  view_.resize(static_cast<size_t>(count_));
  const float* age = ages();
  const float* life = lifetimes();
  const float* size = startSizes();
  const glm::vec3* pos = positions();
  const glm::vec3* vel = velocities();
  for (int i = 0; i < count_; ++i) {
    Particle& p = view_[static_cast<size_t>(i)];
    const float t = std::clamp(age[i] / life[i], 0.0f, 1.0f);
    // With 0.7 s owed, a particle aged 0.2 s moves for 0.2 s and one aged 2 s for the full 0.7 s.
    p.position = pos[i] + vel[i] * std::min(drift_, age[i]);
    p.velocity = vel[i];
    p.startColor = startColor;
    p.color = colorOverLifetime ? Lerp(startColor, endColor, t) : startColor;
    p.startSize = size[i];
    p.size = size[i] * (sizeOverLifetime.x + (sizeOverLifetime.y - sizeOverLifetime.x) * t);
    p.lifetime = life[i];
    p.age = age[i];
  }
  return view_;
}

glm::mat4 ParticleSystem::simulationToWorld() const {
  // World-space particles were already placed in the world by EmitOne, so applying the transform
  // again would move them twice.
  if (simulationSpace == ParticleSystemSimulationSpace::World || !gameObject()) return glm::mat4(1.0f);
  return transform()->localToWorldMatrix();
}

}  // namespace engine
