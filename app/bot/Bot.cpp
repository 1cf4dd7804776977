#include "bot/Bot.h"

#include <algorithm>
#include <cmath>

#include "bot/Find.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameManager.h"
#include "jackpot/Money.h"
#include "player/PlayerMovement.h"
#include "targets/Collectable.h"
#include "targets/Gate.h"
#include "targets/GateSockets.h"
#include "targets/HexagonObstacle.h"
#include "targets/MiddleAreaGate.h"
#include "targets/Obstacle.h"
#include "ui/ButtonManager.h"
#include "ui/UIManager.h"

namespace zarnick::app {
namespace Z = Project::Zarnick;

namespace {

constexpr int kTapWait = 12;           // frames after a tap before the next look at the shop
constexpr int kMaxPurchasesPerVisit = 40;
constexpr float kLookAhead = 24.0f;    // world units ahead that count
constexpr float kMaxSideStep = 0.15f;  // world units of steering per frame
constexpr float kEdgeMargin = 24.0f;   // pixels: a finger nearer the screen's edge lifts and grips again

// Something ahead of the runner, as the lane scoring sees it.
struct Thing {
  float x, halfWidth, dz, value;
};

float HalfWidth(const engine::GameObject* go, float fallback) {
  if (const auto* box = go->GetComponent<engine::BoxCollider>())
    return std::abs(box->size.x * go->transform()->lossyScale().x) * 0.5f;
  if (const auto* sphere = go->GetComponent<engine::SphereCollider>())
    return std::abs(sphere->radius * go->transform()->lossyScale().x);
  return fallback;
}

// How far the collider reaches past the object's position along the road.
float FarSide(const engine::GameObject* go) {
  const float scale = std::abs(go->transform()->lossyScale().z);
  if (const auto* box = go->GetComponent<engine::BoxCollider>()) return (box->center.z + std::abs(box->size.z) * 0.5f) * scale;
  if (const auto* sphere = go->GetComponent<engine::SphereCollider>()) return (sphere->center.z + sphere->radius) * scale;
  return 0.0f;
}

bool ColliderOn(const engine::GameObject* go) {
  const auto* c = go->GetComponent<engine::Collider>();
  return !c || c->enabled();
}

float GateValue(const Z::Gate& gate, float dz) {
  if (gate.IsLock) return dz < 10.0f ? -1.5f : 0.0f;
  const bool negative =
      gate.gatePositiveOrNegativeType == Z::GatePositiveOrNegative::Negative && gate.type != Z::GateType::SocketPower;
  if (!negative) return dz < 14.0f ? 3.0f + 0.1f * gate.Amount : 1.0f;
  // Close by, a negative gate would cost; further away its free sockets make it a target.
  if (dz < 6.0f) return -4.0f - 0.2f * gate.Amount;
  const Z::GateSockets* sockets = gate.Sockets ? gate.Sockets->GetComponent<Z::GateSockets>() : nullptr;
  return sockets && sockets->GetEmptySocket() ? 2.0f : -1.0f;
}

std::vector<Thing> LookAhead(float runnerZ) {
  std::vector<Thing> things;
  engine::SceneManager::ForEachObject([&](engine::GameObject* go) {
    if (!go->activeInHierarchy()) return;
    const glm::vec3 p = go->transform()->position();
    const float dz = p.z - runnerZ;
    // An obstacle counts until its far side is behind the runner (a drum's bumper reaches well
    // past the drum's centre).
    const float pastFar = go->GetComponent<Z::Obstacle>() ? dz + FarSide(go) : dz;
    if (pastFar < -0.5f || dz > kLookAhead) return;
    if (const auto* gate = go->GetComponent<Z::Gate>()) {
      if (go->CompareTag("Gate") && ColliderOn(go)) things.push_back({p.x, HalfWidth(go, 1.0f), dz, GateValue(*gate, dz)});
    } else if (const auto* obstacle = go->GetComponent<Z::Obstacle>()) {
      float v = 0;
      switch (obstacle->ObstacleType) {
        case Z::ObstacleType::BackBounceObstacle: {
          // One that wears out is the lesser evil where a lasting one stands beside it.
          const float cost =
              obstacle->WillItDisappear ? 8.0f * static_cast<float>(obstacle->Count) / (obstacle->Count + 1.0f) : 8.0f;
          v = dz < 12.0f ? -cost : -cost / 8.0f;
          break;
        }
        case Z::ObstacleType::SlowDownObstacle: v = -1.0f; break;
        case Z::ObstacleType::FastObstacle: v = 0.5f; break;
      }
      things.push_back({p.x, HalfWidth(go, 0.6f), dz, v});
    } else if (go->GetComponent<Z::Money>()) {
      if (ColliderOn(go) && dz < 12.0f) things.push_back({p.x, 0.3f, dz, 1.0f});
    } else if (const auto* drum = go->GetComponent<Z::HexagonObstacle>()) {
      if (drum->Health > 0 && dz > 2.0f && drum->GetEmptySocket()) things.push_back({p.x, HalfWidth(go, 0.6f), dz, 1.0f});
    } else if (const auto* collectable = go->GetComponent<Z::Collectable>()) {
      if (dz > 2.0f && collectable->GetEmptyCollectableSocket()) things.push_back({p.x, 0.6f, dz, 1.0f});
    } else if (const auto* middle = go->GetComponent<Z::MiddleAreaGate>()) {
      if (dz > 2.0f && middle->GateSockets && middle->GateSockets->GetMiddleGateEmptySocket())
        things.push_back({p.x, HalfWidth(go, 1.0f), dz, 0.5f});
    }
  });
  return things;
}

glm::vec2 Centre(const engine::Component* c) {
  const auto* rt = c ? c->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) return glm::vec2(-1.0f);
  const engine::Rect r = rt->WorldRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// A point of the open road: nothing of the interface under it.
bool FreePoint(glm::vec2& out) {
  const float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
  for (float fy : {0.35f, 0.45f, 0.55f, 0.25f, 0.65f})
    for (float fx : {0.5f, 0.35f, 0.65f}) {
      const glm::vec2 p(w * fx, h * fy);
      if (engine::EventSystem::RaycastAll(p).empty()) {
        out = p;
        return true;
      }
    }
  return false;
}

}  // namespace

void Bot::Enter(Phase phase, int64_t frame, int wait) {
  phase_ = phase;
  phaseStart_ = frame;
  waitUntil_ = frame + wait;
}

bool Bot::TapButton(const engine::Button* button, int64_t frame) {
  if (!button || !button->gameObject()->activeInHierarchy() || !button->IsInteractable()) return false;
  const glm::vec2 at = Centre(button);
  // Only where the hit test finds this very button on top, as a finger would.
  const auto hits = engine::EventSystem::RaycastAll(at);
  if (hits.empty() || !hits.front().gameObject || hits.front().gameObject->GetComponentInParent<engine::Button>() != button)
    return false;
  pointer_.Tap(at, frame, 2);
  return true;
}

bool Bot::TapShop(int64_t frame, bool afterWin) {
  if (purchases_ >= kMaxPurchasesPerVisit) return false;
  const Z::ButtonManager* shop = FindOnce(shop_);
  if (!shop) return false;
  // Power and fire rate before the run, income and range after a win: the buttons shown then.
  Z::UpgradeButton* order[] = {afterWin ? shop->upgradeIncome.get() : shop->upgradePower.get(),
                               afterWin ? shop->upgradeRange.get() : shop->upgradeFireRate.get(), shop->upgradePower.get(),
                               shop->upgradeFireRate.get()};
  // A tap that left the button's level as it was bought nothing: that button is passed over
  // for the rest of this visit, as a player gives up on a button that does not answer.
  if (const Z::UpgradeButton* last = lastTapped_.get()) {
    if (last->levelText && last->levelText->text == lastLevelText_) ignored_.push_back(lastTapped_);
    lastTapped_ = nullptr;
  }
  for (Z::UpgradeButton* b : order) {
    if (!b || std::any_of(ignored_.begin(), ignored_.end(), [b](const auto& r) { return r.get() == b; })) continue;
    if (TapButton(b->upgradeButton.get(), frame)) {
      ++purchases_;
      lastTapped_ = b;
      lastLevelText_ = b->levelText ? b->levelText->text : std::string();
      return true;
    }
  }
  return false;
}

float Bot::BestLane(float runnerX, float runnerZ, float halfRoad, float runnerHalfWidth) const {
  const std::vector<Thing> things = LookAhead(runnerZ);
  const float limit = std::max(halfRoad - 0.1f, 0.0f);
  float best = runnerX, bestScore = -1e30f;
  for (int i = 0; i <= 40; ++i) {
    const float lane = -limit + (2.0f * limit) * static_cast<float>(i) / 40.0f;
    float score = -0.05f * std::abs(lane - runnerX) - 0.02f * std::abs(lane);
    for (const Thing& t : things)
      if (std::abs(lane - t.x) <= t.halfWidth + runnerHalfWidth) score += t.value / (1.0f + 0.1f * std::max(t.dz, 0.0f));
    // Where the runner was thrown back before, it will be again: try elsewhere.
    for (const glm::vec2& b : bounces_)
      if (std::abs(runnerZ - b.y) < 15.0f && std::abs(lane - b.x) < runnerHalfWidth) score -= 3.0f;
    if (score > bestScore + 1e-6f) {
      bestScore = score;
      best = lane;
    }
  }
  return best;
}

void Bot::Steer(int64_t frame) {
  const Z::PlayerMovement* runner = FindOnce(runner_);
  if (!runner || !runner->canControl || runner->sensivity <= 0.0f || runner->screenWidth <= 0.0f) return;
  const glm::vec3 at = runner->transform()->position();
  if (runner->speed < 0.0f && lastSpeed_ >= 0.0f) bounces_.push_back({at.x, at.z});
  lastSpeed_ = runner->speed;
  const float target = BestLane(at.x, at.z, runner->xMin, HalfWidth(runner->gameObject(), 0.5f));
  const float step = std::clamp(target - at.x, -kMaxSideStep, kMaxSideStep);
  if (std::abs(step) < 0.01f) return;
  glm::vec2 p = pointer_.position();
  p.x += step * runner->screenWidth / runner->sensivity;
  const float w = static_cast<float>(engine::Screen::width);
  if (p.x < kEdgeMargin || p.x > w - kEdgeMargin) {
    pointer_.Release(pointer_.position(), frame);
    Enter(Phase::Regrip, frame, 2);
    return;
  }
  pointer_.Move(p, frame);
}

void Bot::Step(int64_t frame) {
  const Z::GameManager* gm = Z::GameManager::instance.get();
  const Z::UIManager* ui = FindOnce(ui_);
  if (!gm || !gm->cLevel || !ui) return;
  if (gm->cLevel.get() != level_) {
    level_ = gm->cLevel.get();
    if (pointer_.held()) pointer_.Release(pointer_.position(), frame);
    purchases_ = 0;
    ignored_.clear();
    bounces_.clear();
    lastSpeed_ = 0.0f;
    Enter(Phase::Settle, frame, 30);
    return;
  }
  if (frame < waitUntil_ || !pointer_.Idle(frame)) return;
  const bool won = ui->winPanel && ui->winPanel->gameObject()->activeInHierarchy();
  const Z::PlayerMovement* runner = FindOnce(runner_);

  switch (phase_) {
    case Phase::Settle: Enter(Phase::ShopBefore, frame); break;
    case Phase::ShopBefore:
      if (TapShop(frame, false)) waitUntil_ = frame + kTapWait;
      else Enter(Phase::Start, frame);
      break;
    case Phase::Start: {
      if (runner && !runner->firstTouch) {
        Enter(Phase::Run, frame);
        break;
      }
      if (pointer_.held()) {  // the press did not start the run: lift and look again
        pointer_.Release(pointer_.position(), frame);
        waitUntil_ = frame + 5;
        break;
      }
      glm::vec2 p;
      if (FreePoint(p)) {
        pointer_.Press(p, frame);
        waitUntil_ = frame + 3;
      }
      break;
    }
    case Phase::Run:
      if (won) {
        if (pointer_.held()) pointer_.Release(pointer_.position(), frame);
        Enter(Phase::Won, frame, 30);
        break;
      }
      if (!pointer_.held()) {
        Enter(Phase::Regrip, frame);
        break;
      }
      Steer(frame);
      break;
    case Phase::Regrip: {
      glm::vec2 p;
      if (!won && FreePoint(p)) {
        pointer_.Press(p, frame);
        Enter(Phase::Run, frame, 1);
      } else if (won) {
        Enter(Phase::Won, frame, 30);
      }
      break;
    }
    case Phase::Won:
      // Continue answers once the panel has faded in; the after-win shop shows with it.
      if (ui->ContinueButton && ui->ContinueButton->IsInteractable()) {
        purchases_ = 0;
        ignored_.clear();
        Enter(Phase::ShopAfter, frame, 10);
      }
      break;
    case Phase::ShopAfter:
      if (TapShop(frame, true)) waitUntil_ = frame + kTapWait;
      else Enter(Phase::Continue, frame);
      break;
    case Phase::Continue:
      if (TapButton(ui->ContinueButton.get(), frame)) Enter(Phase::Next, frame, 90);
      break;
    case Phase::Next:
      Enter(Phase::Continue, frame);  // still the same level after 1.5 s: the tap went astray
      break;
  }
}

}  // namespace zarnick::app
