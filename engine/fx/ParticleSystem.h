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
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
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

  bool isPlaying() const { return emitting_ || (running_ && !particles_.empty()); }
  bool isEmitting() const { return emitting_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !isPlaying() && !paused_; }
  bool IsAlive() const { return emitting_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }  // seconds into the current loop
  const std::vector<Particle>& particles() const { return particles_; }
  glm::mat4 simulationToWorld() const;

  // Systems enabled on active objects, in enabling order: what the renderer draws.
  static const std::vector<ParticleSystem*>& Enabled();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // Calls fn on this system, or on it and every system under it; the plain case (every
  // enable and disable of a pooled trail) allocates nothing.
  template <class F>
  void ForEachTarget(bool withChildren, F&& fn);
  void EmitInterval(float from, float to);
  // `toWorld`/`turn`: the world pose of the system, taken once per batch (world space only).
  void EmitOne(const glm::mat4* toWorld, const glm::quat& turn);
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

  std::vector<Particle> particles_;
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
