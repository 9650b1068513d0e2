/*
 * Checks both roundings between mixer levels and server volumes: fixed points of the
 * level-to-volume mapping, that every level reads back unchanged after a write, and that volumes
 * set elsewhere, including those above 100 %, read to the nearest level.
 */
#include "mixer/pulse/pulse_volume.h"

#include <gtest/gtest.h>

namespace {

TEST(PulseVolumeTest, LevelsMapOntoTheServersScale) {
  struct Case {
    std::uint32_t level, volume;
  };
  // Level 32768 maps to 32769 because (32768 × 65536 + 32767) / 65535 is exactly 32769.
  const Case cases[] = {{0, 0},         {1, 1},         {32767, 32767},
                        {32768, 32769}, {65534, 65535}, {65535, 65536}};
  for (const Case& c : cases) {
    EXPECT_EQ(PulseVolumeOfLevel(c.level), c.volume) << c.level;
  }
}

TEST(PulseVolumeTest, EveryLevelReadsBackAsWritten) {
  for (std::uint32_t level = 0; level <= MAX_LEVEL; ++level) {
    ASSERT_EQ(LevelOfPulseVolume(PulseVolumeOfLevel(level)), level);
  }
}

TEST(PulseVolumeTest, VolumesTheToolDidNotWriteReadToTheNearestLevel) {
  struct Case {
    std::uint32_t volume, level;
  };
  // The last case stays correct only because the product is formed in 64 bits.
  const Case cases[] = {{32768, 32768},  // 32767.5, half up
                        {65536, 65535},
                        // Above 100 %: on past MAX_LEVEL.
                        {65537, 65536},
                        {98304, 98303},  // 150 %
                        {0xFFFFFFFF, 4294901759}};
  for (const Case& c : cases) {
    EXPECT_EQ(LevelOfPulseVolume(c.volume), c.level) << c.volume;
  }
}

}  // namespace
