/*
 * Checks that every level from 0 to MAX_LEVEL converts to a scalar and back to itself, that levels
 * above MAX_LEVEL are refused with the output left unwritten, and that scalars outside 0.0..1.0,
 * including infinities and NaN, are held to the ends.
 */
#include "mixer/core_audio/core_audio_volume.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(CoreAudioVolumeTest, LevelsMapOntoTheScalarAndBack) {
  float scalar = -1;
  ASSERT_TRUE(LevelToScalar(0, &scalar));
  EXPECT_EQ(scalar, 0.0f);
  ASSERT_TRUE(LevelToScalar(MAX_LEVEL, &scalar));
  EXPECT_EQ(scalar, 1.0f);
  ASSERT_TRUE(LevelToScalar(32768, &scalar));
  EXPECT_FLOAT_EQ(scalar, 32768.0f / 65535.0f);

  for (std::uint32_t level : {MAX_LEVEL + 1, 70000u, 0xFFFFFFFFu}) {
    // -1 is never a scalar LevelToScalar writes, so an unchanged -1 shows the refused call left it
    // alone.
    scalar = -1;
    EXPECT_FALSE(LevelToScalar(level, &scalar)) << level;
    EXPECT_EQ(scalar, -1) << "untouched for " << level;
  }

  // Every level comes back as itself.
  for (std::uint32_t level = 0; level <= MAX_LEVEL; ++level) {
    // ASSERT stops at the first level that fails to round-trip instead of reporting thousands of
    // failures.
    ASSERT_TRUE(LevelToScalar(level, &scalar));
    ASSERT_EQ(ScalarToLevel(scalar), level);
  }
}

TEST(CoreAudioVolumeTest, ScalarsOutsideTheRangeAreHeldToIt) {
  struct Case {
    float scalar;
    std::uint32_t level;
  };
  const Case cases[] = {
      {0.5f, 32768},
      {-0.25f, 0},
      {1.5f, MAX_LEVEL},
      {std::numeric_limits<float>::infinity(), MAX_LEVEL},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScalarToLevel(c.scalar), c.level) << c.scalar;
  }
}

}  // namespace
