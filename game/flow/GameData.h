#pragma once
// The saved progress. Every change is written to the save file at once, except earnings: the
// coins of a payoff land many to a frame and are written once, at the frame's end.
#include "AutoSaveS.h"

namespace Project::Zarnick {

class GameData : public Stellkit::AutoSaveS {
  ENGINE_DATA_ASSET(GameData, Stellkit::AutoSaveS, useTutorial, UseVibrate, UseSound, playerLevel, currency, jackpotStageIndex)
  STELLKIT_RUNTIME_DATA(useTutorial, UseVibrate, UseSound, playerLevel, currency, jackpotStageIndex)

  bool useTutorial = true;    // template 0 may still be played
  bool UseVibrate = true;
  bool UseSound = true;
  int playerLevel = 0;        // from 0; the HUD shows playerLevel + 1
  int currency = 0;
  int jackpotStageIndex = 0;

  void GameStartLoad() { Load(); }
  void UseTutorialDone();
  void AddCurrency(int val);
  // No lower bound: the shop only spends what is there.
  void DecreaseCurrency(int val);
  void VibrationIsActive(bool vibrationActiveted);
  void SoundIsActive(bool soundActiveted);
  void SetJackpotStageIndex(int index);

  // Money and level arithmetic that stops at the ends of int instead of wrapping: a damaged
  // save must not turn a fortune into a debt or a level counter negative.
  static int Added(int a, int b);
  static int Subtracted(int a, int b);
};

}  // namespace Project::Zarnick
