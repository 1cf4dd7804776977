#include "targets/MoveUpText.h"

#include <algorithm>

#include "ManagerPool.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(MoveUpText)

namespace {
// Summed frame times land a hair short of a step's end; the tweens this replaces end on it.
constexpr float kSlack = 1e-4f;

// A spawned text stands at the root, where the world position is the local one and needs no
// matrix.
glm::vec3 Position(const engine::Transform* t) { return t->parent() ? t->position() : t->localPosition(); }
}  // namespace

void MoveUpText::SetTargetText(const std::string& targetString, float scaleMultiplay) {
  engine::Transform* t = transform();
  // A text reused from the pool was left faded out; its previous life's animation ends here.
  if (engine::Text* text = TargetText.get()) {
    text->color.a = 1.0f;
    if (text->text != targetString) text->text = targetString;
  }
  t->SetLocalScale(glm::vec3(kStartScale));
  startY_ = Position(t).y;
  endScale_ = scaleMultiplay;
  age_ = realAge_ = fadeAge_ = 0.0f;
  fading_ = false;
  running_ = true;
}

void MoveUpText::OnDisable() { running_ = false; }

void MoveUpText::Update() {
  if (!running_) return;
  age_ += engine::Time::deltaTime;
  realAge_ += engine::Time::unscaledDeltaTime;
  engine::Transform* t = transform();

  const float grow = std::min(age_ / kGrowTime, 1.0f);
  t->SetLocalScale(glm::vec3(kStartScale + (endScale_ - kStartScale) * (age_ + kSlack >= kGrowTime ? 1.0f : grow)));

  if (fading_) {
    fadeAge_ += engine::Time::deltaTime;
    if (engine::Text* text = TargetText.get())
      text->color.a = fadeAge_ + kSlack >= kFadeTime ? 0.0f : 1.0f - fadeAge_ / kFadeTime;
  } else if (realAge_ + kSlack >= kFadeDelay) {
    fading_ = true;  // fades from the next frame on, as a tween started now would
  }

  const bool risen = age_ + kSlack >= kRiseTime;
  glm::vec3 p = Position(t);
  p.y = startY_ + kRise * (risen ? 1.0f : age_ / kRiseTime);
  if (t->parent()) t->SetPosition(p);
  else t->SetLocalPosition(p);
  if (risen) {
    running_ = false;
    Stellkit::ManagerPool::Pool(gameObject());
  }
}

}  // namespace Project::Zarnick
