// What a new player is told: the "hold and drag" hint until the first touch of the first
// levels, what each gate changes, and how far the jackpot row is.
#include "GameTestScene.h"
#include "engine/input/Input.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "player/PlayerMovement.h"
#include "targets/Gate.h"
#include "ui/FirstTouchHint.h"
#include "ui/GateLabel.h"
#include "ui/LevelProgress.h"

namespace {

using namespace Project::Zarnick;

// The scene tests load the real Main scene, let it run a few frames and then compare what the
// player is shown with the state of the game: the hint with the first touch and the level number,
// gate labels with the sign of their gate, the progress bar with the distance run. Touches go in
// through the input backend, so a run starts as it does in play. The label wording and the
// progress fraction are static functions and are tested without a scene.
class Onboarding : public gametest::RealAssetsTest {};

TEST_F(Onboarding, HintShowsUntilTheFirstTouchAndOnlyOnTheFirstLevels) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.RunFrames(3);
  auto* hint = engine::FindObjectOfType<FirstTouchHint>();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->hint && hint->hand);
  EXPECT_TRUE(hint->hint->activeSelf());
  // The hand swings while the game waits.
  const float x0 = hint->hand->anchoredPosition.x;
  host.RunFrames(20);
  EXPECT_NE(hint->hand->anchoredPosition.x, x0);
  // The hand may swing to both sides of zero, but no further than SwingWidth.
  EXPECT_LE(std::abs(hint->hand->anchoredPosition.x), hint->SwingWidth);

  engine::InputBackend::Tap({270, 400}, 1);
  host.RunFrames(3);
  EXPECT_FALSE(hint->hint->activeSelf()) << "gone from the first touch on";

  // Back at the start of a level, but past the first levels: no hint.
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  runner->PlayerMovementReset();
  // The reset puts the runner back to waiting for a touch, so only the level number can hide the
  // hint now. LevelsWithHint is an exclusive limit: the last level with a hint is LevelsWithHint -
  // 1, checked below.
  hint->gameData->playerLevel = hint->LevelsWithHint;
  host.RunFrames(2);
  EXPECT_FALSE(hint->hint->activeSelf());
  hint->gameData->playerLevel = hint->LevelsWithHint - 1;
  host.RunFrames(2);
  EXPECT_TRUE(hint->hint->activeSelf());
}

TEST(GateLabelText, SaysWhatPassingDoesBySignAndLock) {
  using P = GatePositiveOrNegative;
  struct Case {
    GateType type;
    P sign;
    bool locked;
    const char* text;
  } cases[] = {
      {GateType::FireRate, P::Positive, false, "FASTER SHOTS"},
      {GateType::FireRate, P::Negative, false, "SLOWER: SHOOT IT!"},
      {GateType::Range, P::Positive, false, "LONGER RANGE"},
      {GateType::Range, P::Negative, false, "SHORTER: SHOOT IT!"},
      {GateType::SocketPower, P::Negative, false, "STRONGER BUTTONS"},
      {GateType::Range, P::Positive, true, "LOCKED: NO EFFECT"},
  };
  // The lock wins over the sign: a positive range gate reads LOCKED. A socket-power gate promises
  // a gain even when its sign is negative.
  for (const Case& c : cases) EXPECT_EQ(GateLabel::Describe(c.type, c.sign, c.locked), c.text);
}

TEST_F(Onboarding, EveryGateOfEveryLevelCarriesALabelThatFollowsItsSign) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.RunFrames(3);
  // The tutorial's target explains itself.
  auto labels = engine::FindObjectsOfType<GateLabel>(true);
  ASSERT_FALSE(labels.empty());
  for (GateLabel* l : labels) {
    ASSERT_TRUE(l->label) << l->gameObject()->name;
    EXPECT_FALSE(l->label->text.empty()) << l->gameObject()->name;
  }
  // The loop above starts from the labels and would miss a gate that has none, so this one starts
  // from the gates.
  for (Gate* g : engine::FindObjectsOfType<Gate>(true)) EXPECT_NE(g->GetComponent<GateLabel>(), nullptr) << g->gameObject()->name;

  // A red gate shot green says so at once.
  Gate* gate = labels.front()->gate ? labels.front()->gate.get() : nullptr;
  // Prefer a gate that is not SocketPower, since that type has a text of gain even when negative.
  // The last match is taken; the first label's gate is only the fallback.
  for (GateLabel* l : labels)
    if (l->gate && l->gate->type != GateType::SocketPower) gate = l->gate.get();
  if (gate) {
    GateLabel* label = gate->GetComponent<GateLabel>();
    gate->gatePositiveOrNegativeType = GatePositiveOrNegative::Negative;
    // Calling Update by hand refreshes the text without running a frame, so nothing else in the
    // scene can change in between.
    label->Update();
    // This has to be a copy, because the label's text is replaced by the next Update.
    const std::string red = label->label->text;
    gate->gatePositiveOrNegativeType = GatePositiveOrNegative::Positive;
    label->Update();
    EXPECT_NE(label->label->text, red);
  }
}

TEST(LevelProgressFraction, ClampsAndSurvivesAnEmptyCourse) {
  // The arguments are start, end and current position: 32 on a course from 0 to 64 gives 0.5,
  // while 80 would give 1.25 and is held at 1.
  EXPECT_FLOAT_EQ(LevelProgress::Fraction(0, 64, 0), 0.0f);
  EXPECT_FLOAT_EQ(LevelProgress::Fraction(0, 64, 32), 0.5f);
  EXPECT_FLOAT_EQ(LevelProgress::Fraction(0, 64, 80), 1.0f);
  EXPECT_FLOAT_EQ(LevelProgress::Fraction(0, 64, -3), 0.0f);  // bounced back behind the start
  EXPECT_FLOAT_EQ(LevelProgress::Fraction(0, 0, 0), 1.0f);    // a row at the start line
}

TEST_F(Onboarding, ProgressBarFillsTowardsTheJackpotRow) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.RunFrames(3);
  auto* progress = engine::FindObjectOfType<LevelProgress>();
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(progress->fill && progress->distanceText);
  EXPECT_FLOAT_EQ(progress->fill->fillAmount, 0.0f);
  const std::string before = progress->distanceText->text;
  EXPECT_NE(before.find("m TO JACKPOT"), std::string::npos) << before;
  engine::InputBackend::Tap({270, 400}, 1);
  host.RunSeconds(2.0f);
  // The bounds are loose because the length of the course comes from the level: after two seconds
  // the runner must have made clear progress without reaching the row.
  EXPECT_GT(progress->fill->fillAmount, 0.1f);
  EXPECT_LT(progress->fill->fillAmount, 1.0f);
  EXPECT_NE(progress->distanceText->text, before);
}

}  // namespace
