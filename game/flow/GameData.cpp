#include "flow/GameData.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GameData)

void GameData::UseTutorialDone() {
  useTutorial = false;
  Save();
}

void GameData::AddCurrency(int val) {
  currency += val;
  Save();
}

void GameData::DecreaseCurrency(int val) {
  currency -= val;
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
