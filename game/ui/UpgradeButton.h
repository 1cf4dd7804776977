#pragma once
// One shop button: the price of the next upgrade level and the level reached, bright and
// clickable only while that price is affordable; "Max" once the table is exhausted.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

class UpgradeButton : public engine::MonoBehaviour {
  ENGINE_COMPONENT(UpgradeButton, engine::MonoBehaviour, costText, levelText, enableSp, disableSp, upgradeButton, BGImage)

  static constexpr float kPulseScale = 1.25f;
  static constexpr float kPulseTime = 0.1f;

  engine::Ref<engine::Text> costText;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Sprite> enableSp;
  engine::Ref<engine::Sprite> disableSp;
  engine::Ref<engine::Button> upgradeButton;
  engine::Ref<engine::Image> BGImage;

  void Setup(int cost, bool isEfford, int level, bool isMax);
  void EnableButton();
  void DisableButton();
  // Click feedback; wired to the click in the scene.
  void ScaleAnim();
};

}  // namespace Project::Zarnick
