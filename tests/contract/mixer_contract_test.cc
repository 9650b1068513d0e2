// The seam's contract, checked the same way on every backend: the suite's
// instantiations (one binary per way of running) name the backends.
#include "mixer_contract.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "mixer/line_ids.h"
#include "mixer/mixer_codes.h"

namespace {

using Items = std::vector<std::uint32_t>;
constexpr std::uint32_t kDestination =
    MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION;
constexpr std::uint32_t kSource =
    MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE;
constexpr std::uint32_t kOneByType =
    MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE;
constexpr std::uint32_t kValue =
    MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE;
constexpr std::uint32_t kTypes[] = {
    MIXERCONTROL_CONTROLTYPE_VOLUME,     MIXERCONTROL_CONTROLTYPE_MUTE,
    MIXERCONTROL_CONTROLTYPE_MIXER,      MIXERCONTROL_CONTROLTYPE_MUX,
    KELVARON_CONTROLTYPE_COMMUNICATIONS, KELVARON_CONTROLTYPE_STREAMS,
    KELVARON_CONTROLTYPE_ROUTE};
// Filled into buffers, to tell an item that a refused request touched.
constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;

}  // namespace

// A backend whose make returns nullptr is skipped before anything opens. GTEST_SKIP and a failed
// ASSERT both return from SetUp early, leaving open_ false so that TearDown does not try to close
// a handle that was never opened.
void MixerContractTest::SetUp() {
  subject_ = GetParam().make();
  if (subject_ == nullptr)
    GTEST_SKIP() << GetParam().name << " cannot run here";
  ASSERT_GE(mixer().GetNumDevs(), 1u);
  ASSERT_EQ(mixer().Open(0, &handle_), MIXER_OK);
  open_ = true;
}

// The close happens only while open_ is set, and before the subject is reset, so the mixer still
// exists when its handle is closed. Tests that close the handle themselves clear open_ to avoid a
// second close.
void MixerContractTest::TearDown() {
  if (open_) {
    EXPECT_EQ(mixer().Close(handle_), MIXER_OK);
  }
  subject_.reset();
}

// A source of -1 asks for destination d itself, with dwSource left at 0 and the destination flags.
// Otherwise the source flags are used. A failed call is only recorded as a failure, and the line
// is still returned so the caller's loop goes on.
MixerLine MixerContractTest::Line(std::uint32_t d, long source) {
  MixerLine line;
  line.dwDestination = d;
  line.dwSource = source < 0 ? 0 : static_cast<std::uint32_t>(source);
  EXPECT_EQ(
      mixer().GetLineInfo(handle_, &line, source < 0 ? kDestination : kSource),
      MIXER_OK)
      << "destination " << d << " source " << source;
  return line;
}

// The control is copied out whatever the result, so on failure it holds only what the mixer left
// there; callers must check the returned code before using it.
std::uint32_t MixerContractTest::Lookup(std::uint32_t line_id,
                                        std::uint32_t type,
                                        MixerControl* control) {
  MixerLineControls lookup;
  lookup.dwLineID = line_id;
  lookup.dwControlType = type;
  const std::uint32_t result =
      mixer().GetLineControls(handle_, &lookup, kOneByType);
  *control = lookup.control;
  return result;
}

// The buffer always has at least one item, because volume and mute report zero items but still
// carry one value. For example, a volume control gives {id, 1 channel, 0 items, 4 bytes each,
// one-item buffer}, and a three-item list gives a three-item buffer with cMultipleItems 3. The
// request points into `items`, so `items` must outlive it and not be resized afterwards.
MixerControlDetails MixerContractTest::Request(const MixerControl& control,
                                               Items& items) {
  items.resize(std::max<std::uint32_t>(1, control.cMultipleItems));
  return {control.dwControlID, 1, control.cMultipleItems, 4, items.data()};
}

// A refused read returns an empty vector, which then fails any comparison with the expected items
// instead of comparing stale data.
Items MixerContractTest::Read(const MixerControl& control) {
  Items items;
  MixerControlDetails details = Request(control, items);
  if (mixer().GetControlDetails(handle_, &details, kValue) != MIXER_OK) {
    return {};
  }
  return items;
}

// `items` is taken by value and resized by Request to the control's count. A short list is padded
// with zeros and a long one is cut, so {level} fits a volume control exactly.
std::uint32_t MixerContractTest::Write(const MixerControl& control,
                                       Items items) {
  const MixerControlDetails details = Request(control, items);
  return mixer().SetControlDetails(handle_, &details, kValue);
}

// When both types are the same, as with MUX twice, both lookups find the same control; this is how
// a single type is searched for.
bool MixerContractTest::FindLineWith(std::uint32_t type_a, std::uint32_t type_b,
                                     MixerControl* a, MixerControl* b) {
  const auto lines = LinesWith(type_a, type_b);
  if (lines.empty()) return false;
  *a = lines.front().first;
  *b = lines.front().second;
  return true;
}

// Destinations are walked in index order, each followed by its sources. A line counts only if both
// lookups succeed, so in the simulated device Speakers, Wave and Mic have volume and mute, but CD
// and Recording do not. If the device caps cannot be read, the list comes back empty, which
// callers assert against.
std::vector<std::pair<MixerControl, MixerControl>> MixerContractTest::LinesWith(
    std::uint32_t type_a, std::uint32_t type_b) {
  std::vector<std::pair<MixerControl, MixerControl>> lines;
  MixerCaps caps;
  if (mixer().GetDevCaps(handle_, &caps) != MIXER_OK) return lines;
  for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
    const std::uint32_t sources = Line(d).cConnections;
    // Starting at -1 puts the destination itself before its sources, and the count is cast to long
    // so the signed comparison works for -1.
    for (long s = -1; s < static_cast<long>(sources); ++s) {
      const MixerLine line = Line(d, s);
      MixerControl a, b;
      if (Lookup(line.dwLineID, type_a, &a) == MIXER_OK &&
          Lookup(line.dwLineID, type_b, &b) == MIXER_OK) {
        lines.emplace_back(a, b);
      }
    }
  }
  return lines;
}

// The test closes the handle itself and clears open_, then reopens and sets open_ again so that
// TearDown closes the new handle. GetNumDevs() is used as the device index because it is the first
// index past the last device.
TEST_P(MixerContractTest, DeviceZeroOpensAndClosesOnce) {
  MixerCaps caps;
  ASSERT_EQ(mixer().Close(handle_), MIXER_OK);
  open_ = false;
  // The handle is gone with the device.
  EXPECT_EQ(mixer().GetDevCaps(handle_, &caps), MIXER_FAILED);
  EXPECT_EQ(mixer().Close(handle_), MIXER_FAILED);
  // A device past the count does not open; device 0 opens again.
  MixerHandle other = 0;
  EXPECT_EQ(mixer().Open(mixer().GetNumDevs(), &other), MIXER_FAILED);
  ASSERT_EQ(mixer().Open(0, &handle_), MIXER_OK);
  open_ = true;
  EXPECT_EQ(mixer().GetDevCaps(handle_, &caps), MIXER_OK);
}

TEST_P(MixerContractTest, DestinationsAndSourcesByIndexAndId) {
  MixerCaps caps;
  ASSERT_EQ(mixer().GetDevCaps(handle_, &caps), MIXER_OK);
  ASSERT_GE(caps.cDestinations, 1u);
  std::set<std::uint32_t> ids;
  std::size_t lines = 0;
  for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
    const MixerLine dest = Line(d);
    for (long s = -1; s < static_cast<long>(dest.cConnections); ++s) {
      const MixerLine line = Line(d, s);
      ++lines;
      ids.insert(line.dwLineID);
      // This checks that the name ends inside its fixed buffer, before strlen reads it.
      EXPECT_NE(std::memchr(line.szName, '\0', sizeof line.szName), nullptr);
      EXPECT_GT(std::strlen(line.szName), 0u);
      // A destination reports its source count, and a source reports none.
      EXPECT_EQ(line.cConnections, s < 0 ? dest.cConnections : 0u);
      // Each line's own identifier finds exactly its cControls controls.
      std::uint32_t found = 0;
      for (std::uint32_t type : kTypes) {
        MixerControl control;
        if (Lookup(line.dwLineID, type, &control) != MIXER_OK) continue;
        ++found;
        EXPECT_EQ(control.dwControlType, type);
      }
      // Every line must answer exactly as many kTypes lookups as it reports controls, so a control
      // type missing from kTypes would make this check fail.
      EXPECT_EQ(found, line.cControls) << line.szName;
    }
    // dwSource equal to cConnections is the first index past the last source.
    MixerLine past;
    past.dwDestination = d;
    past.dwSource = dest.cConnections;
    EXPECT_EQ(mixer().GetLineInfo(handle_, &past, kSource), MIXER_FAILED);
  }
  // Identifiers must be unique across all destinations and sources together, not only within one
  // destination.
  EXPECT_EQ(ids.size(), lines) << "line identifiers are unique";
  MixerLine past;
  past.dwDestination = caps.cDestinations;
  EXPECT_EQ(mixer().GetLineInfo(handle_, &past, kDestination), MIXER_FAILED);
}

TEST_P(MixerContractTest, ControlLookupByType) {
  MixerControl volume, mute;
  ASSERT_TRUE(FindLineWith(MIXERCONTROL_CONTROLTYPE_VOLUME,
                           MIXERCONTROL_CONTROLTYPE_MUTE, &volume, &mute));
  // Volume is a single value, so it reports no multiple items.
  EXPECT_NE(volume.dwControlID, mute.dwControlID);
  EXPECT_EQ(volume.cMultipleItems, 0u);
  const MixerLine line = Line(0);
  MixerControl control;
  // A type no line has, and a line no device has.
  EXPECT_EQ(Lookup(line.dwLineID, 0x12345678u, &control), MIXER_FAILED);
  EXPECT_EQ(Lookup(0xFFFFFFF0u, MIXERCONTROL_CONTROLTYPE_VOLUME, &control),
            MIXER_FAILED);
}

// On every line that has both: the devices, and on the endpoint mixer the
// programs playing sound.
TEST_P(MixerContractTest, VolumeAndMuteReadBackWhatWasWritten) {
  // Each pair first writes volume 0 and then 65535, then mute 1 and then 0, so every line ends at
  // full volume and unmuted.
  const auto lines =
      LinesWith(MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUTE);
  ASSERT_FALSE(lines.empty());
  for (const auto& [volume, mute] : lines) {
    SCOPED_TRACE("volume control " + std::to_string(volume.dwControlID));
    for (std::uint32_t level : {0u, 65535u}) {
      ASSERT_EQ(Write(volume, {level}), MIXER_OK);
      EXPECT_EQ(Read(volume), Items{level});
    }
    for (std::uint32_t muted : {1u, 0u}) {
      ASSERT_EQ(Write(mute, {muted}), MIXER_OK);
      EXPECT_EQ(Read(mute), Items{muted});
    }
  }
}

TEST_P(MixerContractTest, SingleSelectListTakesExactlyOneItem) {
  MixerControl mux, same;
  ASSERT_TRUE(FindLineWith(MIXERCONTROL_CONTROLTYPE_MUX,
                           MIXERCONTROL_CONTROLTYPE_MUX, &mux, &same));
  // Selecting item 1 and refusing two selections both need at least two items.
  ASSERT_GE(mux.cMultipleItems, 2u);
  Items one(mux.cMultipleItems, 0);
  one[1] = 1;
  ASSERT_EQ(Write(mux, one), MIXER_OK);
  EXPECT_EQ(Read(mux), one);

  Items none(mux.cMultipleItems, 0);
  Items two = none;
  two[0] = two[1] = 1;
  // Neither a write with nothing selected nor one with two items selected may change the earlier
  // selection, which the read after them checks.
  EXPECT_EQ(Write(mux, none), MIXER_FAILED);
  EXPECT_EQ(Write(mux, two), MIXER_FAILED);
  EXPECT_EQ(Read(mux), one);
}

// Where a destination has a communications list: one item for each of its
// single-select list's, exactly one selected, a write to it changing nothing
// else, and a write to the single-select list selecting the same item in it.
TEST_P(MixerContractTest, ACommunicationsListFollowsItsSingleSelectList) {
  MixerControl mux, calls;
  if (!FindLineWith(MIXERCONTROL_CONTROLTYPE_MUX,
                    KELVARON_CONTROLTYPE_COMMUNICATIONS, &mux, &calls)) {
    GTEST_SKIP() << "no communications list";
  }
  ASSERT_EQ(calls.cMultipleItems, mux.cMultipleItems);
  ASSERT_GE(mux.cMultipleItems, 2u);
  const Items none(mux.cMultipleItems, 0);
  Items first = none;
  first[0] = 1;
  Items second = none;
  second[1] = 1;
  // The order matters here. Writing the list selects item 0 in the communications list as well.
  // Writing item 1 to the communications list leaves the list at item 0. Writing the list again
  // pulls the communications list back to item 0.
  ASSERT_EQ(Write(mux, first), MIXER_OK);
  EXPECT_EQ(Read(calls), first);
  ASSERT_EQ(Write(calls, second), MIXER_OK);
  EXPECT_EQ(Read(calls), second);
  EXPECT_EQ(Read(mux), first);

  Items two = none;
  two[0] = two[1] = 1;
  EXPECT_EQ(Write(calls, none), MIXER_FAILED);
  EXPECT_EQ(Write(calls, two), MIXER_FAILED);
  EXPECT_EQ(Read(calls), second);
  ASSERT_EQ(Write(mux, first), MIXER_OK);
  EXPECT_EQ(Read(calls), first);
}

// Where a line can be sent to a playback device: one item per source of
// destination 0, and a write must select exactly one of them, which then
// reads back.
TEST_P(MixerContractTest, ARouteListTakesOnePlaybackDevice) {
  const auto routed =
      LinesWith(KELVARON_CONTROLTYPE_ROUTE, MIXERCONTROL_CONTROLTYPE_VOLUME);
  if (routed.empty()) GTEST_SKIP() << "no line can be sent to a device";
  // Each route item stands for one source of destination 0; with two or more devices, the two-item
  // case below has both indexes to set.
  const std::uint32_t devices = Line(0).cConnections;
  ASSERT_GE(devices, 2u);
  for (const auto& [route, volume] : routed) {
    ASSERT_EQ(route.cMultipleItems, devices);
    const Items none(devices, 0);
    Items last = none;
    // Selecting the last device also checks that the final index is accepted.
    last[devices - 1] = 1;
    ASSERT_EQ(Write(route, last), MIXER_OK);
    EXPECT_EQ(Read(route), last);
    Items two = none;
    two[0] = two[1] = 1;
    EXPECT_EQ(Write(route, none), MIXER_FAILED);
    EXPECT_EQ(Write(route, two), MIXER_FAILED);
    EXPECT_EQ(Read(route), last);
  }
}

// A destination line that says it stands for the source selected in its
// single-select list has that source's very volume and mute, and moves with
// each selection.
TEST_P(MixerContractTest, ALineThatStandsForItsSelectedSourceMovesWithIt) {
  MixerCaps caps;
  ASSERT_EQ(mixer().GetDevCaps(handle_, &caps), MIXER_OK);
  bool any = false;
  for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
    const MixerLine line = Line(d);
    MixerControl mux;
    // Only destinations flagged as standing for their selected source, with a list of two or more
    // items, are checked. Item i of the list is taken to be source i of the same destination.
    if ((line.fdwKind & KELVARON_LINEF_SELECTED_SOURCE) == 0 ||
        Lookup(line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX, &mux) != MIXER_OK ||
        mux.cMultipleItems < 2) {
      continue;
    }
    any = true;
    // Source 1 is selected before source 0, so each selection changes the previous one.
    for (const long s : {1L, 0L}) {
      SCOPED_TRACE("destination " + std::to_string(d) + " source " +
                   std::to_string(s));
      Items items(mux.cMultipleItems, 0);
      items[static_cast<std::size_t>(s)] = 1;
      ASSERT_EQ(Write(mux, items), MIXER_OK);
      for (const std::uint32_t type :
           {MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUTE}) {
        MixerControl of_line, of_source;
        ASSERT_EQ(Lookup(line.dwLineID, type, &of_line), MIXER_OK);
        ASSERT_EQ(Lookup(Line(d, s).dwLineID, type, &of_source), MIXER_OK);
        // Matching control identifiers, not just matching values, is what shows the line shares
        // the source's controls.
        EXPECT_EQ(of_line.dwControlID, of_source.dwControlID);
      }
    }
  }
  if (!any) GTEST_SKIP() << "no line stands for its selected source";
}

TEST_P(MixerContractTest, RequestsThatDoNotFitAreRefused) {
  MixerControl volume, mute;
  ASSERT_TRUE(FindLineWith(MIXERCONTROL_CONTROLTYPE_VOLUME,
                           MIXERCONTROL_CONTROLTYPE_MUTE, &volume, &mute));
  // Full volume is written first, so that any refused write that still applied would show up in
  // the last read as a change.
  ASSERT_EQ(Write(volume, {65535}), MIXER_OK);
  Items items;
  const MixerControlDetails good = Request(volume, items);
  struct Case {
    const char* what;
    MixerHandle handle;
    MixerControlDetails details;
  };
  // Every case starts from the good request with one field changed below; the first changes the
  // handle instead, by using the open handle plus one.
  std::vector<Case> cases = {
      {"bad handle", handle_ + 1, good}, {"unknown control", handle_, good},
      {"no channel", handle_, good},     {"two channels", handle_, good},
      {"too many items", handle_, good}, {"8-byte items", handle_, good},
      {"no buffer", handle_, good},
  };
  cases[1].details.dwControlID = 0xFFFFFFF0u;
  cases[2].details.cChannels = 0;
  cases[3].details.cChannels = 2;
  cases[4].details.cMultipleItems = 2;
  cases[5].details.cbDetails = 8;
  cases[6].details.paDetails = nullptr;
  for (Case& c : cases) {
    // Room for what a wrong request might claim; none of it may change.
    Items buffer(4, kUntouched);
    // The no-buffer case keeps its null pointer; every other case points at this test's buffer.
    if (c.details.paDetails != nullptr) c.details.paDetails = buffer.data();
    EXPECT_EQ(mixer().GetControlDetails(c.handle, &c.details, kValue),
              MIXER_FAILED)
        << c.what;
    EXPECT_EQ(buffer, Items(4, kUntouched)) << c.what;
    // Zeroing the first item means that a set which was wrongly applied would write volume 0,
    // which the read after the loop would catch.
    buffer[0] = 0;
    EXPECT_EQ(mixer().SetControlDetails(c.handle, &c.details, kValue),
              MIXER_FAILED)
        << c.what;
  }

  EXPECT_EQ(Read(volume), Items{65535}) << "a refused write changed it";

  // The lookups refuse a bad handle too.
  MixerLine line;
  // The line, control and caps lookups must reject the same wrong handle that the detail calls
  // rejected.
  EXPECT_EQ(mixer().GetLineInfo(handle_ + 1, &line, kDestination),
            MIXER_FAILED);
  MixerLineControls lookup;
  lookup.dwLineID = Line(0).dwLineID;
  lookup.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  EXPECT_EQ(mixer().GetLineControls(handle_ + 1, &lookup, kOneByType),
            MIXER_FAILED);
  MixerCaps caps;
  EXPECT_EQ(mixer().GetDevCaps(handle_ + 1, &caps), MIXER_FAILED);
}
