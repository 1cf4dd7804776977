/*
 * Runs an endless tween on the object's local height.
 */
#include "player/SocketMoveUpDownAnim.h"

#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(SocketMoveUpDownAnim)

void SocketMoveUpDownAnim::Start() {
  engine::Transform* t = transform();
  // From local y 1.0 it rises to 1.2 in one second, then returns.
  engine::Tweens::DOLocalMoveY(t, t->localPosition().y + 0.2f, 1.0f)
      .SetEase(engine::Ease::Linear)
      .SetLoops(-1, engine::LoopType::Yoyo);
}

}  // namespace Project::Zarnick
