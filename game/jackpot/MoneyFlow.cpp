/*
 * Splits a payout into equal whole shares and ties each one to a pop borrowed from PopManager. A
 * pop starts at the given point, grows from zero scale and is tweened to the counter icon, either
 * after a short rise or along a curve. Both routes end in the same callback, which hides the pop,
 * making it idle for the pool again, and pays its share.
 */
#include "jackpot/MoneyFlow.h"

#include <algorithm>
#include <glm/vec3.hpp>

#include "engine/Application.h"
#include "engine/Random.h"
#include "engine/tween/Tweens.h"
#include "jackpot/PopManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(MoneyFlow)

void MoneyFlow::AddMoney(int currency, double amount, glm::vec2 Pos, bool FloatingAnimation) {
  // Fewer than one pop (or no number at all) sends nothing.
  if (!(amount >= 1.0) || !PopManager::instance) return;
  // The cap is applied while the value is still a double, so a huge amount cannot overflow the
  // cast: 3.7 gives 3 pops, 250 gives 10.
  const int pops = static_cast<int>(std::min(amount, static_cast<double>(kMaxPops)));
  const int share = currency / pops;
  const glm::vec2 middle = 0.75f * Pos;
  engine::Ref<engine::Transform> icon = uiManager ? uiManager->moneyIcon : engine::Ref<engine::Transform>();
  engine::Ref<GameManager> manager = _gameManager ? _gameManager : GameManager::instance;

  for (int i = 0; i < pops; ++i) {
    PopManager::Pop pop = PopManager::instance->GetPopFromPool("MoneyUI");
    if (!pop.Transform) continue;
    engine::Transform* t = pop.Transform.get();
    t->SetPosition(glm::vec3(Pos.x, Pos.y, 0.0f));
    // Activating the pop here marks it as taken; left inactive, the same copy would be returned on
    // the next pass of the loop.
    t->gameObject()->SetActive(true);
    // Read before the scale is zeroed, so that finish can restore it for the pop's next use.
    const glm::vec3 defaultScale = t->localScale();
    t->SetLocalScale(glm::vec3(0.0f));
    const float delay = static_cast<float>(i) * 0.02f;

    engine::Ref<engine::Transform> popRef = pop.Transform;
    auto finish = [popRef, manager, share, defaultScale] {
      if (!popRef) return;
      popRef->gameObject()->SetActive(false);
      if (manager) manager->AddCurrency(share);
      popRef->SetLocalScale(defaultScale);
    };
    const glm::vec3 iconPos = icon ? icon->position() : glm::vec3(Pos.x, Pos.y, 0.0f);

    if (FloatingAnimation) {
      const float s = engine::Random::Range(0.75f, 1.0f);
      engine::Tweens::DOScale(t, defaultScale * s, 0.5f).SetEase(engine::Ease::OutBack).SetDelay(delay);
      const int r = engine::Random::Range(2, 10);
      // Integer arithmetic: a height of 1920 with r = 7 gives 134.
      const int risePixels = engine::Screen::height * r / 100;  // whole pixels
      const float rise = static_cast<float>(risePixels);
      engine::Tweens::DOMoveY(t, t->position().y + rise, 0.5f)
          .SetEase(engine::Ease::OutBack)
          .SetDelay(delay)
          .OnComplete([popRef, icon, finish] {
            if (!popRef) return;
            // The icon's position is read again once the rise ends; without an icon the pop stays
            // put and still pays.
            const glm::vec3 to = icon ? icon->position() : popRef->position();
            engine::Tweens::DOMove(popRef.get(), to, 0.5f).SetEase(engine::Ease::InOutQuad).SetDelay(0.02f).OnComplete(finish);
          });
    } else {
      const int w = (engine::Screen::width * 20) / 100;
      const int dx = engine::Random::Range(-w, w);
      const int dy = engine::Random::Range(-w, w);
      // The middle point is three quarters of the start, scattered by up to a fifth of the screen
      // width on both axes: from (400, 800) it is (300, 600) before the scatter.
      std::vector<glm::vec3> path{glm::vec3(Pos.x, Pos.y, 0.0f),
                                  glm::vec3(middle.x + static_cast<float>(dx), middle.y + static_cast<float>(dy), 0.0f), iconPos};
      const float duration = engine::Random::Range(1.0f, 1.75f);
      engine::Tweens::DOPath(t, std::move(path), duration, engine::PathType::CatmullRom, engine::PathMode::Full3D, 5)
          .SetEase(engine::Ease::InOutQuad)
          .SetDelay(delay)
          .OnComplete(finish);
      const float s = engine::Random::Range(0.75f, 1.0f);
      engine::Tweens::DOScale(t, defaultScale * s, 0.5f).SetEase(engine::Ease::OutBack).SetDelay(delay);
    }
  }
}

}  // namespace Project::Zarnick
