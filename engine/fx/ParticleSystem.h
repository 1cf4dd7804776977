#pragma once
// CPU particle effects: a system emits particles from a shape (bursts at set times and a
// steady rate), moves them (start speed along the shape's direction, gravity) and fades their
// colour and size over their lifetime. The renderer draws particles() as camera-facing quads,
// in the space that simulationToWorld() maps to the world.
//
// Ranges are [min, max] pairs drawn uniformly per particle. Each system has its own random
// stream, seeded at Play from engine::Random (or from `randomSeed` when autoRandomSeed is off),
// so a headless run with a fixed seed emits exactly the same particles every time.
//
// Playing: Play starts emission (after startDelay) from system time 0; a non-looping system
// stops emitting after `duration`. isPlaying stays true while it emits or any of its particles
// lives; Stop ends emission (and clears the particles with StopEmittingAndClear). With
// playOnAwake the system starts afresh each time it is enabled, so pooled effects replay;
// disabling it stops and clears it.
//   {"type": "ParticleSystem", "fields": {"duration": 0.5, "looping": false,
//    "startLifetime": [0.4, 0.6], "startSpeed": [2, 4], "startSize": [0.1, 0.2],
//    "startColor": [1, 0.8, 0.2, 1], "bursts": [{"time": 0, "count": 12}],
//    "shape": "Sphere", "shapeRadius": 0.2, "colorOverLifetime": true, "endColor": [1, 1, 1, 0]}}
//
// Data flow. A scene may hold thousands of systems (a trail on every button in flight), each
// with a handful of particles, stepped every frame and drawn only in a window. So a step
// touches as little as it can:
// - A system's particles live in one block of its own, field by field (ages and lifetimes
//   side by side, then start sizes, positions, velocities); the block is sized at Play for
//   what the system's rate, lifetimes and bursts can keep alive at once, so a steady system
//   never allocates, and a pooled one keeps its block from life to life.
// - A step ages the particles (one cache line for a trail) and drops the dead, keeping birth
//   order. Without gravity a particle's velocity never changes, so its move is not applied
//   each step: the system counts the time since positions were last brought up to date
//   (`drift_`), and a particle stands at position + velocity x min(drift, age). With gravity
//   the positions are integrated every step as before (velocity, then position).
// - Colour and size are functions of age and lifetime; they, and the positions, are worked
//   out when particles() is read (the renderer, tests), into a list kept for the next read.
// - Emission in world space needs the system's world pose: it is composed from the pose
//   records of the system's transform and its parents, not read through the transforms'
//   cached matrices, which a moving parent makes stale every frame (computing them would
//   touch several cache lines of each transform on the chain). The parent's slot is kept
//   too, checked against the pose table's owner of that slot before use.
// - Systems are not stepped through the components' update list but by one pass over the
//   enabled systems (StepAll, first in the tween step, so after every Update as before),
//   which asks for each system's data a few systems ahead. A system is stepped once it has
//   had its start step, as a component's Update would be.
#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/render/Material.h"

namespace engine {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { Point, Sphere, Hemisphere, Cone, Box };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

struct ParticleBurst {
  ENGINE_RECORD(ParticleBurst, time, count, cycles, repeatInterval)
  float time = 0;        // seconds into each loop of the system
  int count = 0;
  int cycles = 1;        // how many times it fires per loop
  float repeatInterval = 0.01f;
};

// A particle as particles() shows it.
struct Particle {
  glm::vec3 position{0.0f};  // in the simulation space
  glm::vec3 velocity{0.0f};
  Color startColor;
  Color color;
  float startSize = 1;  // drawn at birth; size = startSize x the size factor of its age
  float size = 1;
  float lifetime = 1;  // seconds it lives in all
  float age = 0;
};

class ParticleSystem : public Behaviour {
 public:
  ENGINE_COMPONENT(ParticleSystem, Behaviour, duration, looping, playOnAwake, startDelay, startLifetime, startSpeed, startSize,
                   startColor, gravityModifier, simulationSpace, useUnscaledTime, maxParticles, rateOverTime, bursts, shape,
                   shapeRadius, shapeAngle, shapeBox, colorOverLifetime, endColor, sizeOverLifetime, autoRandomSeed, randomSeed,
                   material)
  ~ParticleSystem() override;

  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  float startDelay = 0;
  glm::vec2 startLifetime{5, 5};
  glm::vec2 startSpeed{5, 5};
  glm::vec2 startSize{1, 1};
  Color startColor = Color::white();
  float gravityModifier = 0;  // times the world's gravity (0, -9.81, 0)
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
  bool useUnscaledTime = false;
  int maxParticles = 1000;
  float rateOverTime = 10;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  ParticleSystemShapeType shape = ParticleSystemShapeType::Cone;
  float shapeRadius = 1;
  float shapeAngle = 25;  // degrees, cone only
  glm::vec3 shapeBox{1, 1, 1};
  bool colorOverLifetime = false;
  Color endColor = Color::white();      // colour at the end of life, when colorOverLifetime
  glm::vec2 sizeOverLifetime{1, 1};     // size factor at birth and at death
  bool autoRandomSeed = true;
  uint32_t randomSeed = 0;
  Ref<Material> material;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Emits `count` particles now, whatever the state of emission.
  void Emit(int count);
  // Advances this system by `dt` seconds (the per-frame update does this; tests may call it).
  void Simulate(float dt);

  bool isPlaying() const { return emitting_ || (running_ && count_ > 0); }
  bool isEmitting() const { return emitting_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !isPlaying() && !paused_; }
  bool IsAlive() const { return emitting_ || count_ > 0; }
  int particleCount() const { return count_; }
  float time() const { return time_; }  // seconds into the current loop
  // The living particles, oldest first, as of the last step; worked out on this call.
  const std::vector<Particle>& particles() const;
  glm::mat4 simulationToWorld() const;

  // Systems enabled on active objects, in enabling order: what the renderer draws.
  static const std::vector<ParticleSystem*>& Enabled();

  void OnEnable() override;
  void OnDisable() override;
  // Steps every enabled and started system by the frame's time (scaled, or unscaled for
  // systems that use it): the frame's particle pass, run after the components' updates.
  static void StepAll();

 private:
  // Calls fn on this system, or on it and every system under it; the plain case (every
  // enable and disable of a pooled trail) allocates nothing.
  template <class F>
  void ForEachTarget(bool withChildren, F&& fn);
  void EmitInterval(float from, float to);
  // `toWorld`/`turn`: the world pose of the system, taken once per batch (world space only).
  void EmitOne(const glm::mat4* toWorld, const glm::quat& turn);
  // The world pose of this system's transform, from the pose records up its parent chain.
  void WorldPose(glm::mat4& toWorld, glm::quat& turn);
  // Asks the memory system for what the next step of this system reads.
  void PrefetchStep() const;
  // What Play sizes the block for: the most particles the system can keep alive at once.
  int ExpectedLive() const;
  void Reserve(int capacity);
  void ClearParticles();
  // Applies the velocities for the time counted in drift_.
  void SettleDrift();

  // The block's fields, each `capacity_` long.
  float* ages() const { return Field(0); }
  float* lifetimes() const { return Field(1); }
  float* startSizes() const { return Field(2); }
  glm::vec3* positions() const { return reinterpret_cast<glm::vec3*>(Field(3)); }
  glm::vec3* velocities() const { return reinterpret_cast<glm::vec3*>(Field(6)); }
  float* Field(int first) const { return block_.get() + static_cast<std::ptrdiff_t>(first) * capacity_; }
  static constexpr int kFloatsPerParticle = 9;
  float Random01();
  float RandomIn(glm::vec2 range) { return range.x + (range.y - range.x) * Random01(); }

  // A particle system is seeded at every play, and a burst or trail plays often: PCG32 seeds in
  // a few instructions and keeps 8 bytes, where a Mersenne twister fills 2.5 KB per seeding (and
  // per copy of the object).
  struct Pcg32 {
    uint64_t state = 0;
    void seed(uint32_t s) {
      state = 0;
      (*this)();
      state += 0x853c49e6748fea9bULL + s;
      (*this)();
    }
    uint32_t operator()() {
      const uint64_t old = state;
      state = old * 6364136223846793005ULL + 1442695040888963407ULL;
      const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
      const auto rot = static_cast<uint32_t>(old >> 59u);
      return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
  };

  std::unique_ptr<float[]> block_;
  int capacity_ = 0;
  int count_ = 0;
  float drift_ = 0;        // seconds of movement not yet applied to the positions
  uint64_t changes_ = 0;   // bumped by every step, emission and clear
  mutable uint64_t viewAt_ = ~0ull;  // the changes_ value view_ shows
  mutable std::vector<Particle> view_;
  uint32_t poseSlot_ = 0;  // of this system's transform, kept from its first enabling
  bool hasSlot_ = false;
  // The parent last seen on the pose record and its pose's slot, so that a trail on a moving
  // button reads the button's pose record and not the button's transform.
  const Transform* parentSeen_ = nullptr;
  uint32_t parentSlot_ = 0;
  Pcg32 rng_;
  float time_ = 0;
  float delayLeft_ = 0;
  float rateCarry_ = 0;  // fraction of a particle owed by the steady rate
  bool emitting_ = false;
  bool running_ = false;
  bool paused_ = false;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::ParticleSystemSimulationSpace, Local, World)
ENGINE_ENUM_NAMES(engine::ParticleSystemShapeType, Point, Sphere, Hemisphere, Cone, Box)
