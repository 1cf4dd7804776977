#pragma once
// The floating "+value" shown at every completed press: it grows, rises half a unit, fades
// out and goes back to the pool.
//
// It animates itself in its own update rather than through tweens: a stress frame shows
// hundreds of them at once, and four tweens with their callbacks per text (and the search of
// the tween list to kill a previous life's) were most of what a press cost. The timing is the
// tweens' it replaces: growth (0.4 s) and rise (0.5 s) on game time, the fade (0.1 s, game
// time) starting 0.4 s of real time after the spawn.
#include <glm/vec3.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

class MoveUpText : public engine::MonoBehaviour {
  ENGINE_COMPONENT(MoveUpText, engine::MonoBehaviour, TargetText)

  engine::Ref<engine::Text> TargetText;

  static constexpr float kStartScale = 0.2f;
  static constexpr float kGrowTime = 0.4f;
  static constexpr float kRise = 0.5f;
  static constexpr float kRiseTime = 0.5f;
  static constexpr float kFadeDelay = 0.4f;  // real time
  static constexpr float kFadeTime = 0.1f;

  void SetTargetText(const std::string& targetString, float scaleMultiplay);
  void Update() override;
  void OnDisable() override;

 private:
  bool running_ = false;
  bool fading_ = false;
  float age_ = 0.0f;      // game time since the spawn
  float realAge_ = 0.0f;  // real time since the spawn
  float fadeAge_ = 0.0f;  // game time since the fade began
  float endScale_ = 1.0f;
  float startY_ = 0.0f;
};

}  // namespace Project::Zarnick
