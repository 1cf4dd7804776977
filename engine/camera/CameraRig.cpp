#include "engine/camera/CameraRig.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/camera/Camera.h"

namespace engine {

ENGINE_REGISTER_TYPE(VirtualCamera)
ENGINE_REGISTER_TYPE(CameraBrain)

namespace {

// Every brain follows and blends after the frame's late updates, so targets moved in
// Update or LateUpdate are already where they end the frame.
void RigStep() {
  // Copies: a camera switched off by a callback must not shift the walk. Kept from frame to
  // frame, so the step allocates nothing; the step never runs inside itself.
  static std::vector<CameraBrain*> brains;
  static std::vector<VirtualCamera*> cameras;
  brains.assign(CameraBrain::All().begin(), CameraBrain::All().end());
  cameras.assign(VirtualCamera::All().begin(), VirtualCamera::All().end());
  const float dt = !brains.empty() && brains.front()->IgnoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime;
  for (VirtualCamera* vc : cameras) vc->UpdateState(dt);
  for (CameraBrain* b : brains) b->ManualUpdate(b->IgnoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime);
}

const bool g_registered [[maybe_unused]] = [] {
  Engine::AddStageHook(FrameStage::LateUpdate, &RigStep, 0);
  return true;
}();

// Damped approach that reaches 99% of the way in `seconds`, independent of the frame rate.
float Damp(float delta, float seconds, float dt) {
  if (seconds <= 0.0f || dt < 0.0f) return delta;
  const float k = -std::log(0.01f) / seconds;
  return delta * (1.0f - std::exp(-k * dt));
}

glm::quat YawOf(const glm::quat& q) {
  glm::vec3 f = q * glm::vec3(0, 0, 1);
  f.y = 0.0f;
  if (glm::dot(f, f) < 1e-10f) return glm::quat(1, 0, 0, 0);
  return glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0, 1, 0));
}

}  // namespace

CameraState BlendStates(const CameraState& a, const CameraState& b, float t) {
  CameraState s;
  s.position = a.position + (b.position - a.position) * t;
  s.rotation = glm::slerp(a.rotation, b.rotation, t);
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  s.lens.FieldOfView = mix(a.lens.FieldOfView, b.lens.FieldOfView);
  s.lens.NearClipPlane = mix(a.lens.NearClipPlane, b.lens.NearClipPlane);
  s.lens.FarClipPlane = mix(a.lens.FarClipPlane, b.lens.FarClipPlane);
  return s;
}

// ---------------------------------------------------------------- virtual camera
void VirtualCamera::OnEnable() {
  if (std::find(all_.begin(), all_.end(), this) == all_.end()) all_.push_back(this);
  Priority.Raise();
  hasState_ = false;  // a camera coming back snaps to its target instead of damping from an old pose
}

void VirtualCamera::OnDisable() { std::erase(all_, this); }

VirtualCamera* VirtualCamera::ChooseLive() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* vc : all_) {
    if (!best || vc->Priority.value() > best->Priority.value() ||
        (vc->Priority.value() == best->Priority.value() && vc->Priority.stamp() > best->Priority.stamp()))
      best = vc;
  }
  return best;
}

void VirtualCamera::UpdateState(float dt) {
  Transform* t = transform();
  glm::vec3 pos = t->position();
  glm::quat rot = t->rotation();
  bool moved = false;
  if (Transform* target = Follow.get()) {
    glm::quat frame(1, 0, 0, 0);
    if (Body.bindingMode == BindingMode::LockToTargetWithWorldUp) frame = YawOf(target->rotation());
    else if (Body.bindingMode == BindingMode::LockToTarget) frame = target->rotation();
    const glm::vec3 desired = target->position() + frame * Body.FollowOffset;
    if (hasState_) {
      const glm::vec3 delta = desired - dampedPosition_;
      pos = dampedPosition_ +
            glm::vec3(Damp(delta.x, Body.Damping.x, dt), Damp(delta.y, Body.Damping.y, dt), Damp(delta.z, Body.Damping.z, dt));
    } else {
      pos = desired;
    }
    dampedPosition_ = pos;
    moved = true;
  }
  if (Transform* aim = LookAt.get()) {
    const glm::vec3 dir = aim->position() - pos;
    const float len = glm::length(dir);
    // Looking straight up or down has no defined roll: keep the last rotation then.
    if (len > 1e-5f && std::abs(glm::dot(dir / len, glm::vec3(0, 1, 0))) < 0.9999f) {
      rot = glm::quatLookAtLH(dir / len, glm::vec3(0, 1, 0));
      moved = true;
    }
  }
  if (moved) t->SetPositionAndRotation(pos, rot);
  state_ = {pos, rot, Lens};
  hasState_ = true;
}

// ---------------------------------------------------------------- blend
float BlendDefinition::Evaluate(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (Style) {
    case BlendStyle::Cut: return 1.0f;
    case BlendStyle::Linear: return t;
    case BlendStyle::EaseInOut: return t * t * (3.0f - 2.0f * t);
    case BlendStyle::EaseIn: return t * t;
    case BlendStyle::EaseOut: return 1.0f - (1.0f - t) * (1.0f - t);
    case BlendStyle::HardIn: return t * t * t;
    case BlendStyle::HardOut: return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
  }
  return t;
}

// ---------------------------------------------------------------- brain
void CameraBrain::OnEnable() {
  if (std::find(brains_.begin(), brains_.end(), this) == brains_.end()) brains_.push_back(this);
  // Switching the brain off and on is how callers ask for a hard cut to the live camera.
  needsCut_ = true;
}

void CameraBrain::OnDisable() {
  std::erase(brains_, this);
  blending_ = false;
}

float CameraBrain::BlendProgress() const {
  if (!blending_ || blendDuration_ <= 0.0f) return 1.0f;
  return std::clamp(blendTime_ / blendDuration_, 0.0f, 1.0f);
}

void CameraBrain::ManualUpdate(float dt) {
  VirtualCamera* target = VirtualCamera::ChooseLive();
  if (!target) {
    // Nothing to show through: the camera stays where it is.
    live_ = nullptr;
    blending_ = false;
    return;
  }
  if (needsCut_) {
    needsCut_ = false;
    live_ = target;
    blending_ = false;
  } else if (target != live_.get()) {
    VirtualCamera* previous = live_.get();
    if (blending_ || !previous) {
      fromSnapshot_ = current_;  // an interrupted blend starts again from what is on screen
      fromIsSnapshot_ = true;
      from_ = nullptr;
    } else {
      from_ = previous;
      fromSnapshot_ = previous->State();
      fromIsSnapshot_ = false;
    }
    live_ = target;
    blend_ = DefaultBlend;
    blending_ = blend_.Style != BlendStyle::Cut && blend_.Time > 0.0f;
    blendTime_ = 0.0f;
    blendDuration_ = blend_.Time;
  } else if (blending_) {
    blendTime_ += std::max(dt, 0.0f);
    // Frame times summed in float fall a hair short of the duration; do not show that hair.
    if (blendTime_ >= blendDuration_ * (1.0f - 1e-5f)) blending_ = false;
  }

  const CameraState& to = target->State();
  if (blending_) {
    // The outgoing camera keeps moving while it lives; once gone, its last pose is used.
    if (!fromIsSnapshot_) {
      if (VirtualCamera* f = from_.get()) fromSnapshot_ = f->State();
    }
    current_ = BlendStates(fromSnapshot_, to, blend_.Evaluate(blendTime_ / blendDuration_));
  } else {
    current_ = to;
  }
  Apply(current_);
}

void CameraBrain::Shake(float amplitude, float seconds) {
  if (amplitude <= 0.0f || seconds <= 0.0f) return;
  const float running = shakeDuration_ > 0.0f ? shakeAmplitude_ * shakeLeft_ / shakeDuration_ : 0.0f;
  if (amplitude < running && seconds < shakeLeft_) return;
  shakeAmplitude_ = amplitude;
  shakeDuration_ = shakeLeft_ = seconds;
}

void CameraBrain::Apply(const CameraState& s) {
  shakeOffset_ = glm::vec3(0.0f);
  if (shakeLeft_ > 0.0f) {
    shakeLeft_ = std::max(0.0f, shakeLeft_ - Time::unscaledDeltaTime);
    // Three incommensurate sines per axis: irregular enough to read as a jolt, and the same
    // on every run (no draw from the game's random source).
    const float t = shakeDuration_ - shakeLeft_;
    const float fade = shakeDuration_ > 0.0f ? shakeLeft_ / shakeDuration_ : 0.0f;
    const float a = shakeAmplitude_ * fade * fade;
    shakeOffset_ =
        a * glm::vec3(std::sin(t * 71.0f) * 0.6f + std::sin(t * 113.0f) * 0.4f,
                      std::sin(t * 89.0f + 1.3f) * 0.6f + std::sin(t * 131.0f) * 0.4f, std::sin(t * 53.0f + 2.1f) * 0.3f);
    if (shakeLeft_ <= 0.0f) shakeDuration_ = 0.0f;
  }
  transform()->SetPositionAndRotation(s.position + s.rotation * shakeOffset_, s.rotation);
  if (Camera* cam = GetComponent<Camera>()) {
    cam->fieldOfView = s.lens.FieldOfView;
    cam->nearClipPlane = s.lens.NearClipPlane;
    cam->farClipPlane = s.lens.FarClipPlane;
  }
}

}  // namespace engine
