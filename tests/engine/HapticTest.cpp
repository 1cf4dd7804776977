// Haptics: the three presets reach the installed backend in order, each with its own feel.
#include <gtest/gtest.h>

#include "engine/haptics/Haptics.h"

namespace {

using engine::HapticPreset;
using engine::Haptics;

TEST(Haptics, PresetsReachTheBackendInOrderWithDistinctStrengths) {
  // Null puts the headless recorder in, which is why headless() is not null below and turns null
  // once another backend is installed.
  Haptics::SetBackend(nullptr);
  auto* rec = Haptics::headless();
  ASSERT_NE(rec, nullptr);
  Haptics::Play(HapticPreset::Medium);
  Haptics::Play(HapticPreset::Soft);
  Haptics::Play(HapticPreset::Heavy);
  Haptics::Play(HapticPreset::Medium);
  ASSERT_EQ(rec->impacts().size(), 4u);
  EXPECT_EQ(rec->impacts()[1].preset, HapticPreset::Soft);
  EXPECT_EQ(rec->impacts()[2].preset, HapticPreset::Heavy);
  EXPECT_EQ(rec->Count(HapticPreset::Medium), 2);

  const auto& soft = Haptics::Pattern(HapticPreset::Soft);
  const auto& medium = Haptics::Pattern(HapticPreset::Medium);
  const auto& heavy = Haptics::Pattern(HapticPreset::Heavy);
  // The low and high parts are compared by their sum, so a preset may shift strength between them
  // as long as the total rises from soft to heavy.
  EXPECT_LT(soft.lowFrequency + soft.highFrequency, medium.lowFrequency + medium.highFrequency);
  EXPECT_LT(medium.lowFrequency + medium.highFrequency, heavy.lowFrequency + heavy.highFrequency);
  EXPECT_LE(heavy.lowFrequency, 1.0f);

  // Another backend (the controller rumble) gets the same calls.
  struct Rumble : engine::HapticBackend {
    std::vector<float> seconds;
    void Play(HapticPreset, const engine::HapticPattern& p) override { seconds.push_back(p.seconds); }
  };
  auto rumble = std::make_unique<Rumble>();
  // Taken before the move, which leaves the unique_ptr empty. Ownership goes to Haptics, so r is
  // read only while this backend is installed.
  Rumble* r = rumble.get();
  Haptics::SetBackend(std::move(rumble));
  EXPECT_EQ(Haptics::headless(), nullptr);
  Haptics::Play(HapticPreset::Heavy);
  ASSERT_EQ(r->seconds.size(), 1u);
  EXPECT_EQ(r->seconds[0], heavy.seconds);
  // The installed backend outlives the test, so the recorder goes back in for tests that run
  // later.
  Haptics::SetBackend(nullptr);
}

}  // namespace
