/*
 * Polls the save layer's failure count from a frame hook and, the first time it is not zero,
 * builds a canvas holding a tinted band with one line of text. The flag that stops a second notice
 * belongs to the process, so a new scene does not bring the notice back. The whole tree hangs from
 * one root, which is given its timed destruction as soon as it is built, so nothing here keeps a
 * pointer to it.
 */
#include "SaveTroubleNotice.h"

#include <algorithm>

#include "AutoSaveS.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace zarnick::app::SaveTroubleNotice {
namespace {

constexpr float kShownSeconds = 6.0f;
constexpr const char* kText = "Cannot save: this session's progress will not be kept";

bool shown = false;

void Show() {
  using namespace engine;
  GameObject* root = GameObject::Create("SaveTroubleNotice");
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 1000;  // over every screen of the game
  // Laid out for the portrait screen the interface is made for, scaled to the one there is.
  canvas->scaleFactor = std::max(0.5f, static_cast<float>(Screen::height) / 960.0f);

  GameObject* band = GameObject::Create("Band", root->transform());
  auto* rect = band->AddComponent<RectTransform>();
  // Both anchors sit at 72% of the height, so sizeDelta.y is the band's own height, while
  // sizeDelta.x takes 40 units off the full width.
  rect->anchorMin = {0.0f, 0.72f};
  rect->anchorMax = {1.0f, 0.72f};
  rect->sizeDelta = {-40.0f, 64.0f};
  auto* background = band->AddComponent<Image>();
  background->color = Color(0.55f, 0.08f, 0.06f, 0.88f);
  background->raycastTarget = false;

  GameObject* label = GameObject::Create("Text", band->transform());
  auto* labelRect = label->AddComponent<RectTransform>();
  labelRect->anchorMin = {0.0f, 0.0f};
  labelRect->anchorMax = {1.0f, 1.0f};
  labelRect->sizeDelta = {-24.0f, -8.0f};
  auto* text = label->AddComponent<Text>();
  text->text = kText;
  text->fontSize = 22;
  text->bestFit = true;
  text->color = Color::white();
  text->raycastTarget = false;

  Destroy(root, kShownSeconds);
}

}  // namespace

void Install() {
  // Order -250 falls between the stop request's hook (-300) and the bot's turn (-200).
  engine::Engine::AddStageHook(
      engine::FrameStage::Input,
      [] {
        if (shown || Stellkit::AutoSaveS::failedSaves() == 0) return;
        shown = true;
        Show();
      },
      -250);
}

}  // namespace zarnick::app::SaveTroubleNotice
