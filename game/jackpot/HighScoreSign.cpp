/*
 * Fills whichever of the sign's two texts are set.
 */
#include "jackpot/HighScoreSign.h"

#include "engine/Format.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(HighScoreSign)

void HighScoreSign::SetScoreText(float score) {
  // Jackpot passes stage + 1: stage 4 at factor 1 gives 5.
  if (ScoreText) ScoreText->text = engine::FormatFloat(MultiplayValue * score) + " M";
  if (BestText) BestText->text = kBestLabel;
}

}  // namespace Project::Zarnick
