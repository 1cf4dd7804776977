#include "targets/MoveUpText.h"

#include "ManagerPool.h"
#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(MoveUpText)

using engine::Ease;
using engine::Tweens;

void MoveUpText::SetTargetText(const std::string& targetString, float scaleMultiplay) {
  engine::Transform* t = transform();
  // A text back from the pool may still have its previous life's fade or rise pending (the
  // fade runs on real time and outlasts a rise sped up by the time scale): they go first.
  Tweens::Kill(gameObject());
  if (TargetText) Tweens::Kill(TargetText.get());
  // A text reused from the pool was left faded out.
  if (TargetText) Tweens::DOFade(TargetText.get(), 1.0f, 0.0f);
  t->SetLocalScale(glm::vec3(0.2f));
  if (TargetText) TargetText->text = targetString;
  Tweens::DOScale(t, glm::vec3(scaleMultiplay), 0.4f).SetEase(Ease::Linear);
  Tweens::DOMoveY(t, t->position().y + 0.5f, 0.5f).SetEase(Ease::Linear).OnComplete([this] {
    Stellkit::ManagerPool::Pool(gameObject());
  });
  Tweens::DelayedCall(0.4f, [this] {
    if (TargetText) Tweens::DOFade(TargetText.get(), 0.0f, 0.1f).SetEase(Ease::Linear);
  }).SetTarget(this);
}

}  // namespace Project::Zarnick
