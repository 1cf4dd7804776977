#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"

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
  EnabledSystems().push_back(this);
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

void ParticleSystem::Update() { Simulate(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

template <class F>
void ParticleSystem::ForEachTarget(bool withChildren, F&& fn) {
  if (!withChildren || !gameObject()) {
    fn(this);
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) fn(p);
}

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
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForEachTarget(withChildren, [behavior](ParticleSystem* p) {
    p->emitting_ = false;
    p->paused_ = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
      p->particles_.clear();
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
  ForEachTarget(withChildren, [](ParticleSystem* p) { p->particles_.clear(); });
}

float ParticleSystem::Random01() { return static_cast<float>(rng_() >> 8) / static_cast<float>(1u << 24); }

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  running_ = true;
  // A trail emits a particle or two per frame from a moving object: its pose is computed once
  // per batch, not once per particle.
  glm::mat4 toWorld(1.0f);
  glm::quat turn(1, 0, 0, 0);
  const bool world = simulationSpace == ParticleSystemSimulationSpace::World && gameObject();
  if (world) {
    const Transform* t = transform();
    toWorld = t->localToWorldMatrix();
    turn = t->rotation();
  }
  for (int i = 0; i < count; ++i) EmitOne(world ? &toWorld : nullptr, turn);
}

void ParticleSystem::EmitOne(const glm::mat4* toWorld, const glm::quat& turn) {
  if (static_cast<int>(particles_.size()) >= std::max(maxParticles, 0)) return;
  glm::vec3 pos(0.0f), dir(0, 0, 1);
  auto unitVector = [&] {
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
      pos = dir * shapeRadius * std::cbrt(Random01());
      break;
    case ParticleSystemShapeType::Cone: {
      // From a disc facing forward, leaning outwards by up to the cone's angle at its rim.
      float a = 2 * kPi * Random01(), r = std::sqrt(Random01());
      glm::vec2 disc(std::cos(a) * r, std::sin(a) * r);
      pos = glm::vec3(disc * shapeRadius, 0);
      float lean = glm::radians(std::clamp(shapeAngle, 0.0f, 90.0f)) * r;
      dir = glm::vec3(std::cos(a) * std::sin(lean), std::sin(a) * std::sin(lean), std::cos(lean));
      break;
    }
    case ParticleSystemShapeType::Box: pos = (glm::vec3(Random01(), Random01(), Random01()) - 0.5f) * shapeBox; break;
  }
  Particle p;
  p.lifetime = std::max(RandomIn(startLifetime), 1e-4f);
  float speed = RandomIn(startSpeed);
  p.startSize = RandomIn(startSize);
  p.size = p.startSize * sizeOverLifetime.x;
  p.startColor = p.color = startColor;
  p.position = pos;
  p.velocity = dir * speed;
  if (toWorld) {
    p.position = glm::vec3(*toWorld * glm::vec4(pos, 1.0f));
    p.velocity = turn * p.velocity;
  }
  particles_.push_back(p);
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

void ParticleSystem::Simulate(float dt) {
  if (paused_ || dt < 0) return;
  // Move the living first: particles born in this step start at age 0.
  const glm::vec3 gravity = kGravity * gravityModifier;
  glm::vec3 g = gravity;
  if (gravityModifier != 0.0f && simulationSpace == ParticleSystemSimulationSpace::Local && gameObject())
    g = glm::inverse(transform()->rotation()) * gravity;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    p.color = colorOverLifetime ? Lerp(p.startColor, endColor, t) : p.startColor;
    p.size = p.startSize * (sizeOverLifetime.x + (sizeOverLifetime.y - sizeOverLifetime.x) * t);
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (emitting_) {
    float step = dt;
    if (delayLeft_ > 0) {
      float used = std::min(delayLeft_, step);
      delayLeft_ -= used;
      step -= used;
    }
    if (delayLeft_ <= 0 && step > 0) {
      const float length = std::max(duration, 1e-3f);
      float from = time_, to = time_ + step;
      if (looping) {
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
  if (!emitting_ && particles_.empty()) running_ = false;
}

glm::mat4 ParticleSystem::simulationToWorld() const {
  if (simulationSpace == ParticleSystemSimulationSpace::World || !gameObject()) return glm::mat4(1.0f);
  return transform()->localToWorldMatrix();
}

}  // namespace engine
