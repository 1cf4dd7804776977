#pragma once
// When a save fails (a read-only or full data folder) the game plays on with its progress in
// memory; the player is told so once, by a short notice over the interface that goes after a
// few seconds. The notice takes no taps: what is under it stays playable.
namespace zarnick::app::SaveTroubleNotice {

// Watches the save layer from the start of each frame. Call once, before the game boots.
void Install();

}  // namespace zarnick::app::SaveTroubleNotice
