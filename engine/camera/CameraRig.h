#pragma once
// Camera rig: virtual cameras compete by priority for one real camera, whose brain moves it.
//
// Live camera = the enabled, active virtual camera with the highest Priority; among equals the
// one raised last wins (raised = enabled, given a new priority, or moved to the top of its
// priority group). The brain, on the real camera's object, runs after the frame's late updates:
// every virtual camera works out its pose (follow target plus offset, optional look-at), then
// the brain blends from the previous live camera to the new one with its default blend and
// writes the result into its own transform and camera lens.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace engine {

class Camera;
class Transform;

// An int that remembers when it was last changed, so that "latest raised wins" holds even for
// several changes inside one frame. Reads and writes like the int it wraps.
class CameraPriority {
 public:
  CameraPriority(int v = 10) : value_(v), stamp_(NextStamp()) {}
  CameraPriority(const CameraPriority& o) : value_(o.value_), stamp_(NextStamp()) {}
  CameraPriority& operator=(int v) {
    if (v != value_) {
      value_ = v;
      stamp_ = NextStamp();
    }
    return *this;
  }
  CameraPriority& operator=(const CameraPriority& o) { return *this = o.value_; }
  operator int() const { return value_; }
  int value() const { return value_; }
  uint64_t stamp() const { return stamp_; }
  void Raise() { stamp_ = NextStamp(); }

 private:
  static uint64_t NextStamp() { return ++counter_; }
  static inline uint64_t counter_ = 0;
  int value_;
  uint64_t stamp_;
};

template <>
struct FieldCodec<CameraPriority> {
  static void Read(const Json& j, CameraPriority& v, ReadContext& ctx) {
    int raw = v;
    FieldCodec<int>::Read(j, raw, ctx);
    v = raw;
  }
  static Json Write(const CameraPriority& v, WriteContext&) { return v.value(); }
  static void Copy(const CameraPriority& src, CameraPriority& dst, CopyContext&) { dst = src.value(); }
};

enum class BindingMode { WorldSpace, LockToTargetWithWorldUp, LockToTarget };
enum class BlendStyle { Cut, EaseInOut, EaseIn, EaseOut, HardIn, HardOut, Linear };
}  // namespace engine

// Named before any record uses them, so that assets may spell the values.
ENGINE_ENUM_NAMES(engine::BindingMode, WorldSpace, LockToTargetWithWorldUp, LockToTarget)
ENGINE_ENUM_NAMES(engine::BlendStyle, Cut, EaseInOut, EaseIn, EaseOut, HardIn, HardOut, Linear)

namespace engine {

// Follow-offset body: the camera sits at the follow target plus an offset, given in the
// frame chosen by the binding mode. Damping (seconds per axis, 0 = rigid) smooths the catch-up.
struct FollowOffsetBody {
  ENGINE_RECORD(FollowOffsetBody, FollowOffset, bindingMode, Damping)
  glm::vec3 FollowOffset{0.0f, 0.0f, -10.0f};
  BindingMode bindingMode = BindingMode::LockToTargetWithWorldUp;
  glm::vec3 Damping{0.0f};
};

struct LensSettings {
  ENGINE_RECORD(LensSettings, FieldOfView, NearClipPlane, FarClipPlane)
  float FieldOfView = 60.0f;
  float NearClipPlane = 0.3f;
  float FarClipPlane = 1000.0f;
};

// The pose a virtual camera asks for, and what the brain blends.
struct CameraState {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  LensSettings lens;
};
CameraState BlendStates(const CameraState& a, const CameraState& b, float t);

class VirtualCamera : public Behaviour {
 public:
  ENGINE_COMPONENT(VirtualCamera, Behaviour, Priority, Follow, LookAt, Lens, Body)

  CameraPriority Priority{10};
  Ref<Transform> Follow;
  Ref<Transform> LookAt;
  LensSettings Lens;
  FollowOffsetBody Body;

  // The body that places this camera relative to its follow target.
  FollowOffsetBody* GetFollowOffsetBody() { return &Body; }

  // Among cameras of equal priority this one becomes live.
  void MoveToTopOfPrioritySubqueue() { Priority.Raise(); }

  // The pose worked out in the last rig update (or the transform's, before the first one).
  const CameraState& State() const { return state_; }
  // Works out this frame's pose; dt < 0 means "snap" (no damping).
  void UpdateState(float dt);

  // Enabled, active virtual cameras in enabling order.
  static const std::vector<VirtualCamera*>& All() { return all_; }
  // The camera that would be live now, or null.
  static VirtualCamera* ChooseLive();

  void OnEnable() override;
  void OnDisable() override;

 private:
  CameraState state_;
  bool hasState_ = false;
  glm::vec3 dampedPosition_{0.0f};
  static inline std::vector<VirtualCamera*> all_;
};

struct BlendDefinition {
  ENGINE_RECORD(BlendDefinition, Style, Time)
  BlendStyle Style = BlendStyle::EaseInOut;
  float Time = 2.0f;
  // The eased weight of the incoming camera at normalised time t.
  float Evaluate(float t) const;
};

class CameraBrain : public Behaviour {
 public:
  ENGINE_COMPONENT(CameraBrain, Behaviour, DefaultBlend, IgnoreTimeScale)

  BlendDefinition DefaultBlend;
  bool IgnoreTimeScale = false;

  VirtualCamera* ActiveVirtualCamera() const { return live_.get(); }
  bool IsBlending() const { return blending_; }
  // Normalised time of the running blend (0..1), 1 when not blending.
  float BlendProgress() const;

  // Enabled, active brains in enabling order; the first is the rig's active controller.
  static const std::vector<CameraBrain*>& All() { return brains_; }
  static CameraBrain* Active() { return brains_.empty() ? nullptr : brains_.front(); }

  // One rig step for this brain (the frame calls it after the late updates).
  void ManualUpdate(float dt);

  // Shakes the written pose for `seconds` (unscaled, so a hit that stops time still shakes),
  // at most `amplitude` world units, fading out. A stronger or longer shake replaces a weaker
  // one still running; the blend itself is untouched, so the shake never drifts the camera.
  void Shake(float amplitude, float seconds);
  // The offset the shake adds this frame (zero when none runs).
  glm::vec3 ShakeOffset() const { return shakeOffset_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Apply(const CameraState& s);
  Ref<VirtualCamera> live_;
  Ref<VirtualCamera> from_;  // blending out of this camera while it lives...
  CameraState fromSnapshot_;  // ...or out of this frozen pose (an interrupted blend, a lost camera)
  bool fromIsSnapshot_ = false;
  bool blending_ = false;
  bool needsCut_ = true;
  float blendTime_ = 0.0f;
  float blendDuration_ = 0.0f;
  BlendDefinition blend_;
  CameraState current_;
  float shakeAmplitude_ = 0.0f;
  float shakeDuration_ = 0.0f;
  float shakeLeft_ = 0.0f;
  glm::vec3 shakeOffset_{0.0f};
  static inline std::vector<CameraBrain*> brains_;
};

}  // namespace engine
