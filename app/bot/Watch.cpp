/*
 * Builds a report for each level by comparing what the scene shows now with what it showed at the
 * previous call. Observe takes a baseline on its first useful call, then looks for a changed
 * level, changed upgrade levels and the win panel; the finished report waits until TakeFinished
 * collects it. The order inside Observe matters: remembered values such as the ledger and the
 * shown prices must be used before they are refreshed.
 */
#include "bot/Watch.h"

#include <charconv>
#include <string_view>

#include "PoolKey.h"
#include "bot/Find.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "flow/GameManager.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"
#include "jackpot/PopManager.h"
#include "player/PlayerData.h"
#include "ui/ButtonManager.h"
#include "ui/UIManager.h"

namespace zarnick::app {
namespace Z = Project::Zarnick;

namespace {

// The number a text shows, or -1 ("Max", empty, anything else).
int ShownNumber(const engine::Text* text) {
  if (!text) return -1;
  std::string_view s = text->text;
  // from_chars leaves v alone when it finds no digits, and the end test below refuses a partial
  // match: "250" gives 250, "250k" gives -1.
  int v = -1;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() ? v : -1;
}

// The shop's buttons by upgrade type, in the order of the type's values.
Z::UpgradeButton* ShopButton(const Z::ButtonManager* shop, int type) {
  if (!shop) return nullptr;
  switch (static_cast<Z::UpgradeType>(type)) {
    case Z::UpgradeType::Range: return shop->upgradeRange.get();
    case Z::UpgradeType::FireRate: return shop->upgradeFireRate.get();
    case Z::UpgradeType::Income: return shop->upgradeIncome.get();
    case Z::UpgradeType::Power: return shop->upgradePower.get();
  }
  return nullptr;
}

}  // namespace

PoolCount PooledObjects() {
  PoolCount n;
  for (const Stellkit::PoolKey* key : engine::FindObjectsOfType<Stellkit::PoolKey>(true)) {
    ++n.made;
    n.inUse += key->gameObject()->activeInHierarchy();
  }
  if (Z::PopManager* pops = Z::PopManager::instance.get())
    for (const auto& kind : pops->popTypes)
      for (const auto& pop : kind.pool) {
        ++n.made;
        // A pop without a Transform counts as made but not as in use.
        n.inUse += pop.Transform && pop.Transform->gameObject()->activeInHierarchy();
      }
  return n;
}

int Watch::currency() const {
  const Z::GameManager* gm = Z::GameManager::instance.get();
  return gm && gm->gameData ? gm->gameData->currency : 0;
}

// Before the first level the start is still 0 and this is the whole game time, so callers test
// started() first.
double Watch::levelSeconds() const { return engine::Time::timeAsDouble - levelStart_; }

// Needs a game manager with a current level, which Observe has checked. The upgrade levels and
// prices are not reset, since they are compared from frame to frame across levels.
void Watch::BeginLevel(int64_t frame) {
  const Z::GameManager* gm = Z::GameManager::instance.get();
  level_ = gm->cLevel;
  current_ = LevelReport{};
  current_.level = gm->gameData ? gm->gameData->playerLevel + 1 : 0;
  current_.layout = level_->gameObject()->name;
  if (current_.layout.ends_with("(Clone)")) current_.layout.resize(current_.layout.size() - 7);
  levelStart_ = engine::Time::timeAsDouble;
  levelStartFrame_ = frame;
  lastLedger_ = level_->currency;
  winSeen_ = false;
}

void Watch::Observe(int64_t frame) {
  const Z::GameManager* gm = Z::GameManager::instance.get();
  if (!gm || !gm->cLevel || !gm->gameData) return;
  const Z::ButtonManager* shop = FindOnce(shop_);
  const Z::PlayerData* upgrades = shop ? shop->playerData.get() : nullptr;

  if (!started_) {
    started_ = true;
    currencyAtStart_ = gm->gameData->currency;
    // The baseline keeps upgrades already owned at the start from being counted as purchases.
    for (int t = 0; t < 4; ++t) upgradeLevel_[t] = upgrades ? upgrades->GetUpgradeLevel(static_cast<Z::UpgradeType>(t)) : 0;
    BeginLevel(frame);
  }

  if (gm->cLevel.get() != level_.get()) {
    // Continue was clicked in the last frame: the earnings are what the level showed then.
    current_.money = lastLedger_;
    current_.seconds = engine::Time::timeAsDouble - levelStart_;
    // A level begun at frame 100 and found replaced at frame 400 lasted 300 frames.
    current_.frames = frame - levelStartFrame_;
    current_.objects = engine::Object::LiveCount();
    const PoolCount pools = PooledObjects();
    current_.pooled = pools.made;
    current_.pooledInUse = pools.inUse;
    // Must come before BeginLevel, which clears current_.
    finished_ = current_;
    BeginLevel(frame);
  }
  // Refreshed after the change test above, which needs the amount from the previous call.
  lastLedger_ = level_ ? level_->currency : lastLedger_;

  // A purchase shows as a level step of its type, paid at the price shown before it.
  for (int t = 0; t < 4; ++t) {
    // Example: the level goes from 2 to 3 and the button last showed 150, so one upgrade and a
    // cost of 150 are added. The price is read again only afterwards, when the button may show the
    // next one.
    const int now = upgrades ? upgrades->GetUpgradeLevel(static_cast<Z::UpgradeType>(t)) : 0;
    if (now > upgradeLevel_[t]) {
      current_.upgrades += now - upgradeLevel_[t];
      current_.upgradeCost += shownPrice_[t];
    }
    upgradeLevel_[t] = now;
    const Z::UpgradeButton* button = ShopButton(shop, t);
    shownPrice_[t] = button ? ShownNumber(button->costText.get()) : -1;
  }

  // The stage: the first intact cube of the row when the win panel comes up.
  const Z::UIManager* ui = FindOnce(ui_);
  const bool win = ui && ui->winPanel && ui->winPanel->gameObject()->activeInHierarchy();
  // winSeen_ lets the stage be taken once per level, when the panel is first seen.
  if (win && !winSeen_) {
    winSeen_ = true;
    if (const Z::Jackpot* row = level_->GetComponentInChildren<Z::Jackpot>()) {
      // Stands if no cube is intact: a fully broken row of 10 gives stage 10. Otherwise an intact
      // cube with Index 3 gives stage 4.
      current_.stage = static_cast<int>(row->JackpotCubes.size());
      for (const auto& cube : row->JackpotCubes)
        if (cube && cube->gameObject()->activeSelf() && cube->Health > 0) {
          current_.stage = cube->Index + 1;
          break;
        }
    }
  }
}

std::optional<LevelReport> Watch::TakeFinished() {
  std::optional<LevelReport> r = std::move(finished_);
  // A moved-from optional still counts as holding a value, so without the reset the next call
  // would report the level again.
  finished_.reset();
  return r;
}

}  // namespace zarnick::app
