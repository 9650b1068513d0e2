/*
 * Feeds hand-made element facts to BuildCardModel and checks which element becomes each
 * destination line, source and selection list, then checks LevelToRaw and RawToLevel on fixed
 * values, on ranges as wide as a long, and across every level of selected ranges. The builders
 * below set just the facts a case needs, and element indexes in the expectations are positions in
 * the vector given to BuildCardModel.
 */
#include "mixer/alsa/card_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Signed and unsigned 128-bit types let the tests form min + 1, max - 1, midpoints and max - min
// for ranges at the limits of long without overflow.
__extension__ using Int128 = __int128;
__extension__ using Wide = unsigned __int128;

// Element builders: P = playback volume and switch, V = playback volume only,
// C = capture switch (exclusive in group 0 when `exclusive`).
ElementFacts P(const char* name, unsigned index = 0) {
  ElementFacts e;
  e.name = name;
  e.index = index;
  e.playback_volume = e.playback_switch = true;
  return e;
}
ElementFacts V(const char* name) {
  ElementFacts e = P(name);
  e.playback_switch = false;
  return e;
}
// Takes the element by value, so a builder's result can be wrapped in place, as in
// WithCapture(P("Mic"), true).
ElementFacts WithCapture(ElementFacts e, bool exclusive, int group = 0) {
  e.capture_switch = true;
  e.capture_switch_exclusive = exclusive;
  e.capture_group = group;
  return e;
}
// Named "Capture", so BuildRecording takes it as the recording line and its gain, and leaves it
// out of both the playback candidates and the selection list.
ElementFacts CaptureGain() {
  ElementFacts e;
  e.name = "Capture";
  e.capture_volume = e.capture_switch = true;
  return e;
}

std::vector<std::string> Names(const std::vector<ModelLine>& lines) {
  std::vector<std::string> names;
  for (const ModelLine& l : lines) names.push_back(l.name);
  return names;
}

TEST(CardModelTest, PlaybackLineIsTheFirstPreferredNameWithPlayback) {
  ElementFacts capture_only;
  capture_only.name = "Master";
  // Has the preferred name but no playback volume or switch, so it is no playback candidate at
  // all.
  capture_only.capture_volume = true;
  ElementFacts switch_only = P("Surround");
  switch_only.playback_volume = false;
  ElementFacts capture_with_switch = CaptureGain();
  capture_with_switch.playback_switch = true;

  struct Case {
    const char* what;
    std::vector<ElementFacts> elements;
    std::string line;
    std::vector<std::string> sources;
  };
  // Each case is traced by order of preference: for {P("Front"), P("Speaker")} Speaker comes
  // before Front in the name list, so it wins although it is second, and Front becomes its only
  // source.
  const Case cases[] = {
      {"Master first",
       {P("PCM"), P("Master"), P("Line")},
       "Master",
       {"PCM", "Line"}},
      {"Headphone before PCM",
       {V("PCM"), P("Headphone"), P("Headphone", 1)},
       "Headphone",
       {"PCM", "Headphone,1"}},
      {"Speaker before Front",
       {P("Front"), P("Speaker")},
       "Speaker",
       {"Front"}},
      {"Master without playback is passed over",
       {capture_only, P("Front")},
       "Front",
       {}},
      {"no preferred name: the first with playback",
       {switch_only, V("Aux")},
       "Surround",
       {"Aux"}},
      {"Capture is never a playback line",
       {capture_with_switch, P("Line")},
       "Line",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CardModel model = BuildCardModel(c.elements);
    ASSERT_GE(model.destinations.size(), 1u);
    EXPECT_EQ(model.destinations[0].line.name, c.line);
    EXPECT_EQ(Names(model.destinations[0].sources), c.sources);
    EXPECT_EQ(model.destinations[0].list, ListKind::kNone);
  }
}

TEST(CardModelTest, PlaybackControlsFollowTheElement) {
  const CardModel model = BuildCardModel({P("Master"), V("PCM")});
  const ModelDestination& d = model.destinations[0];
  EXPECT_EQ(d.line.volume.element, 0);
  EXPECT_EQ(d.line.volume.direction, Direction::kPlayback);
  EXPECT_EQ(d.line.mute.element, 0);
  EXPECT_EQ(d.sources[0].volume.element, 1);
  EXPECT_FALSE(d.sources[0].mute.present());
}

TEST(CardModelTest, CardWithoutPlaybackKeepsRecordingAsDestinationOne) {
  // With Capture the only element there is no playback candidate, so destination 0 is the bare
  // "Master" placeholder with neither control.
  const CardModel model = BuildCardModel({CaptureGain()});
  ASSERT_EQ(model.destinations.size(), 2u);
  EXPECT_EQ(model.destinations[0].line.name, "Master");
  EXPECT_FALSE(model.destinations[0].line.volume.present());
  EXPECT_FALSE(model.destinations[0].line.mute.present());
  EXPECT_EQ(model.destinations[1].line.name, "Capture");
}

TEST(CardModelTest, NoRecordingDestinationWithoutCapture) {
  EXPECT_EQ(BuildCardModel({P("Master"), V("PCM")}).destinations.size(), 1u);
  // Even an empty element list yields the playback placeholder, so the model is never empty.
  EXPECT_EQ(BuildCardModel({}).destinations.size(), 1u);
}

// The usual card: a "Capture Source" enumeration split by alsa-lib into
// exclusive capture switches, the gain on "Capture".
TEST(CardModelTest, ExclusiveCaptureSwitchesMakeASingleSelectList) {
  ElementFacts mix;
  mix.name = "Mix";
  const std::vector<ElementFacts> elements = {
      P("Master"), WithCapture(P("Mic"), true), WithCapture(P("Line"), true),
      CaptureGain(), WithCapture(mix, true)};
  // Capture at index 3 is skipped by the list, leaving elements 1, 2 and 4; all three are
  // exclusive in group 0, so the list is single-select. Mix has no playback facts, so it is absent
  // from destination 0's sources.
  const CardModel model = BuildCardModel(elements);
  ASSERT_EQ(model.destinations.size(), 2u);
  EXPECT_EQ(Names(model.destinations[0].sources),
            (std::vector<std::string>{"Mic", "Line"}));

  const ModelDestination& rec = model.destinations[1];
  EXPECT_EQ(rec.line.name, "Capture");
  EXPECT_EQ(rec.line.volume.element, 3);
  EXPECT_EQ(rec.line.volume.direction, Direction::kCapture);
  EXPECT_EQ(rec.line.mute.element, 3);
  EXPECT_EQ(rec.list, ListKind::kSingle);
  EXPECT_EQ(Names(rec.sources),
            (std::vector<std::string>{"Mic", "Line", "Mix"}));
  EXPECT_EQ(rec.list_elements, (std::vector<int>{1, 2, 4}));
  for (const ModelLine& source : rec.sources) {
    // Recorded at the card's capture gain; no mute of their own.
    EXPECT_EQ(source.volume.element, 3);
    EXPECT_EQ(source.volume.direction, Direction::kCapture);
    EXPECT_FALSE(source.mute.present());
  }
}

TEST(CardModelTest, SwitchesThatAreNotAllExclusiveMakeAMultipleSelectList) {
  ElementFacts mic = WithCapture(P("Mic"), false);
  mic.capture_volume = true;  // its own gain
  struct Case {
    const char* what;
    std::vector<ElementFacts> elements;
  };
  // Any non-exclusive switch, or an exclusive switch in a group other than the first listed
  // element's group, turns the list into a multiple-select one.
  const Case cases[] = {
      {"independent switches",
       {P("Master"), mic, WithCapture(P("Line"), false), CaptureGain()}},
      {"one independent among exclusive ones",
       {P("Master"), mic, WithCapture(P("Line"), true), CaptureGain()}},
      {"two exclusive groups",
       {P("Master"), WithCapture(P("Mic"), true, 0),
        WithCapture(P("Line"), true, 1), CaptureGain()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ModelDestination rec = BuildCardModel(c.elements).destinations.at(1);
    EXPECT_EQ(rec.list, ListKind::kMultiple);
    EXPECT_EQ(Names(rec.sources), (std::vector<std::string>{"Mic", "Line"}));
  }
  const ModelDestination rec =
      BuildCardModel(cases[0].elements).destinations.at(1);
  // A source with a capture volume of its own gets that volume; the others fall back to the
  // Capture element's gain.
  EXPECT_EQ(rec.sources[0].volume.element, 1);  // Mic's own capture volume
  EXPECT_EQ(rec.sources[1].volume.element, 3);  // Line at the Capture gain
}

TEST(CardModelTest, CaptureSwitchesWithoutCaptureElementGetABareCaptureLine) {
  const CardModel model =
      BuildCardModel({P("Master"), WithCapture(P("Mic"), false)});
  ASSERT_EQ(model.destinations.size(), 2u);
  const ModelDestination& rec = model.destinations[1];
  EXPECT_EQ(rec.line.name, "Capture");
  EXPECT_FALSE(rec.line.volume.present());
  EXPECT_FALSE(rec.line.mute.present());
  EXPECT_EQ(rec.list, ListKind::kMultiple);
  // With no Capture element there is no gain to fall back on, so a source without its own capture
  // volume has no volume control.
  EXPECT_FALSE(rec.sources.at(0).volume.present());
}

TEST(CardModelTest, CaptureElementAloneHasNoSourcesAndNoList) {
  const ModelDestination rec =
      BuildCardModel({P("Master"), CaptureGain()}).destinations.at(1);
  // The Capture element never enters its own list, so with no other capture switch or enumeration
  // the recording line stands alone.
  EXPECT_TRUE(rec.sources.empty());
  EXPECT_EQ(rec.list, ListKind::kNone);
}

TEST(CardModelTest, InputSourceItemsAreSourcesWhenNoCaptureSwitchExists) {
  ElementFacts input;
  input.name = "Input Source";
  input.capture_enum = true;
  input.enum_items = {"Mic", "Line", "Front Mic"};
  ElementFacts gain = CaptureGain();

  const ModelDestination rec =
      BuildCardModel({P("Master"), gain, input}).destinations.at(1);
  EXPECT_EQ(rec.list, ListKind::kSingle);
  // Capture (index 1) is excluded as a list element, so no capture switch remains and the
  // enumeration at index 2 supplies the items; each item is recorded at Capture's gain.
  EXPECT_EQ(rec.list_enum, 2);
  EXPECT_EQ(Names(rec.sources),
            (std::vector<std::string>{"Mic", "Line", "Front Mic"}));
  EXPECT_EQ(rec.sources[2].volume.element, 1);

  // Capture switches win over the enumeration.
  const ModelDestination with_switch =
      BuildCardModel({P("Master"), gain, input, WithCapture(P("CD"), false)})
          .destinations.at(1);
  // The enumeration is looked for only when no capture switch besides Capture exists.
  EXPECT_EQ(with_switch.list_enum, -1);
  EXPECT_EQ(Names(with_switch.sources), (std::vector<std::string>{"CD"}));
}

TEST(CardModelTest, LineNames) {
  EXPECT_EQ(LineName("Headphone", 0), "Headphone");
  EXPECT_EQ(LineName("Headphone", 1), "Headphone,1");
  // "xx…x,12" is 65 bytes; the cut to 63 keeps the 62 x's and the comma.
  EXPECT_EQ(LineName(std::string(62, 'x'), 12), std::string(62, 'x') + ",");
  EXPECT_EQ(LineName(std::string(80, 'y'), 0).size(), 63u);
}

TEST(CardModelTest, LevelScale) {
  struct Case {
    std::uint32_t level;
    long min, max, raw;
  };
  // Rounding to nearest, e.g. level 32768 over 0..87: (32768 * 87 + 32767) / 65535 = 2883583 /
  // 65535 = 44. Over -12..12, 32767 gives (32767 * 24 + 32767) / 65535 = 12, so -12 + 12 = 0. An
  // empty range (5..5) always gives min.
  const Case cases[] = {
      {0, 0, 87, 0},
      {65535, 0, 87, 87},
      {32768, 0, 87, 44},
      {0, -12, 12, -12},
      {65535, -12, 12, 12},
      {32767, -12, 12, 0},
      {0, 0, 65536, 0},
      {65535, 0, 65536, 65536},
      {20000, 0, 65536, 20000},
      {40000, 0, 65536, 40001},
      {1234, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.level << " over " << c.min << ".." << c.max);
    // Starts away from every expected value, so a raw left unwritten would fail the check.
    long raw = 99999;
    ASSERT_TRUE(LevelToRaw(c.level, c.min, c.max, &raw));
    EXPECT_EQ(raw, c.raw);
    if (c.max > c.min) {
      // Reading back gives a level that writes the same value again.
      long again = 0;
      ASSERT_TRUE(
          LevelToRaw(RawToLevel(raw, c.min, c.max), c.min, c.max, &again));
      EXPECT_EQ(again, raw);
    }
  }
  EXPECT_EQ(RawToLevel(-12, -12, 12), 0u);
  EXPECT_EQ(RawToLevel(12, -12, 12), 65535u);
  // RawToLevel clamps into [min, max] before scaling, so 500 reads as the top level.
  EXPECT_EQ(RawToLevel(500, 0, 87), 65535u);  // out of range: clamped
  // An empty range reads as level 0.
  EXPECT_EQ(RawToLevel(3, 3, 3), 0u);
}

constexpr long kLongMin = std::numeric_limits<long>::min();
constexpr long kLongMax = std::numeric_limits<long>::max();

TEST(CardModelTest, LevelScaleOverWideRanges) {
  struct Case {
    std::uint32_t level;
    long min, max, raw;
  };
  // The one-value range kLongMin..kLongMin + 1 has span 1: 32767 gives (32767 + 32767) / 65535 =
  // 0, so kLongMin, and 32768 gives (32768 + 32767) / 65535 = 1, so kLongMin + 1, the midpoint of
  // the scale.
  const Case cases[] = {
      {0, kLongMin, kLongMax, kLongMin},
      {65535, kLongMin, kLongMax, kLongMax},
      {1, kLongMin, kLongMax, -9223090557583032319},
      {32768, kLongMin, kLongMax, 140739635871744},
      {65534, 0, kLongMax, 9223231297218904063},
      {32768, 0, 2201134317877329920, 1100583952517041990},
      {32767, kLongMin, kLongMin + 1, kLongMin},
      {32768, kLongMin, kLongMin + 1, kLongMin + 1},
      {1, -2147483648, 2147483647, -2147418111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.level << " over " << c.min << ".." << c.max);
    long raw = 0;
    ASSERT_TRUE(LevelToRaw(c.level, c.min, c.max, &raw));
    EXPECT_EQ(raw, c.raw);
  }
  EXPECT_EQ(RawToLevel(140739635871744, kLongMin, kLongMax), 32768u);
  // Over the full range of long, 0 and -1 sit either side of the middle and read as the two middle
  // levels.
  EXPECT_EQ(RawToLevel(0, kLongMin, kLongMax), 32768u);
  EXPECT_EQ(RawToLevel(-1, kLongMin, kLongMax), 32767u);
}

// For any range an element may report: every level lands in the range, a
// higher level never gives a lower value, and a value read back as a level
// is written again within one level's step of where it was.
TEST(CardModelTest, LevelScaleHoldsForAnyRange) {
  const std::pair<long, long> ranges[] = {
      {0, 1},
      {0, 87},
      {-12, 12},
      {0, 65534},
      {0, 65535},
      {0, 65536},
      {-2147483648, 2147483647},
      {0, 2201134317877329920},
      {kLongMin, kLongMax},
      {kLongMin, 0},
      {0, kLongMax},
      {kLongMin, kLongMin + 3},
      {kLongMax - 70000, kLongMax},
      {-1, kLongMax},
  };
  for (auto [min, max] : ranges) {
    SCOPED_TRACE(testing::Message() << min << ".." << max);
    // max - min can exceed long, so it is taken in signed 128 bits and then held as unsigned.
    const Wide span = static_cast<Wide>(static_cast<Int128>(max) - min);
    // One level's share of the range, rounded up, bounds how far a value that no level produces
    // can move on a read and rewrite.
    const Wide step = span / MAX_LEVEL + 1;
    long previous = min;
    for (std::uint32_t level = 0; level <= MAX_LEVEL; ++level) {
      long raw = 0;
      ASSERT_TRUE(LevelToRaw(level, min, max, &raw));
      // Starting from min, this enforces that the values never fall as the level rises, and the
      // check after the loop that level 65535 lands exactly on max.
      ASSERT_GE(raw, previous) << level;
      ASSERT_LE(raw, max) << level;
      previous = raw;
      // The value of a level reads back as a level that writes it again.
      long again = 0;
      // Every value a level produces must survive a read back to a level and a second write
      // unchanged.
      ASSERT_TRUE(LevelToRaw(RawToLevel(raw, min, max), min, max, &again));
      ASSERT_EQ(again, raw) << level;
    }
    EXPECT_EQ(previous, max);
    // Values no level gives: the nearest level's value, within one step.
    const Int128 middle = (static_cast<Int128>(min) + max) / 2;
    // Probes values next to both ends and around the middle, most of which no level produces,
    // computed in 128 bits so they cannot overflow.
    for (Int128 value : {static_cast<Int128>(min) + 1, middle, middle + 1,
                         static_cast<Int128>(max) - 1}) {
      if (value < min || value > max) continue;
      const long raw = static_cast<long>(value);
      std::uint32_t level = RawToLevel(raw, min, max);
      ASSERT_LE(level, MAX_LEVEL);
      long again = 0;
      ASSERT_TRUE(LevelToRaw(level, min, max, &again));
      const Int128 distance = static_cast<Int128>(again) - raw;
      EXPECT_LE(static_cast<Wide>(distance < 0 ? -distance : distance), step)
          << raw;
    }
  }
}

TEST(CardModelTest, LevelAboveTheScaleIsRefused) {
  // Just above the scale and the largest 32-bit value: both are refused and the output is left at
  // its sentinel 7.
  for (std::uint32_t level : {65536u, 100000u, 0xFFFFFFFFu}) {
    long raw = 7;
    EXPECT_FALSE(LevelToRaw(level, 0, 87, &raw)) << level;
    EXPECT_EQ(raw, 7);
  }
}

}  // namespace
