/*
 * Polls the pointer once per frame and passes its state on as signals that carry the mouse
 * position.
 */
#include "flow/InputManager.h"

#include "engine/Time.h"
#include "engine/input/Input.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(InputManager)

void InputManager::Start() {
  // Only the first finger steers.
  engine::Input::multiTouchEnabled = false;
}

void InputManager::Update() {
  using engine::Input;
  Signals::InputSignals::OnUpdate().Raise();

  // The press is tested before the hold, so a frame in which both report true raises only the down
  // signal. The chain takes one branch per frame.
  if (Input::GetMouseButtonDown(0)) {
    Signals::InputSignals::OnInputMouseDown().Raise(Input::mousePosition);
  } else if (Input::GetMouseButton(0)) {
    Signals::InputSignals::OnInputMouseHold().Raise(Input::mousePosition);
  } else if (Input::GetMouseButtonUp(0)) {
    Signals::InputSignals::OnInputMouseUp().Raise(Input::mousePosition);
  } else if (Input::GetMouseButtonDown(1)) {
    engine::Time::timeScale = 2.0f;
  } else if (Input::GetMouseButtonUp(1)) {
    engine::Time::timeScale = 1.0f;
  }
}

}  // namespace Project::Zarnick
