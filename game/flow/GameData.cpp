/*
 * Each setter changes its member first and saves second, so the file gets the new value; both
 * currency changes go through the clamped sums.
 */
#include "flow/GameData.h"

#include <limits>

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GameData)

int GameData::Added(int a, int b) {
  int out = 0;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  // Only the sign of b decides which end was passed: INT_MAX - 5 plus 10 gives INT_MAX.
  return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

int GameData::Subtracted(int a, int b) {
  int out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  // Taking away a negative number overflows upwards, so the test mirrors Added.
  return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

void GameData::UseTutorialDone() {
  useTutorial = false;
  Save();
}

void GameData::AddCurrency(int val) {
  currency = Added(currency, val);
  SaveAtFrameEnd();
}

void GameData::DecreaseCurrency(int val) {
  currency = Subtracted(currency, val);
  Save();
}

void GameData::VibrationIsActive(bool vibrationActiveted) {
  UseVibrate = vibrationActiveted;
  Save();
}

void GameData::SoundIsActive(bool soundActiveted) {
  UseSound = soundActiveted;
  Save();
}

void GameData::SetJackpotStageIndex(int index) {
  jackpotStageIndex = index;
  Save();
}

}  // namespace Project::Zarnick
