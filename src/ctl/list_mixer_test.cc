#include "ctl/list_mixer.h"

#include <gtest/gtest.h>

#include <string>

#include "ctl/device_state.h"
#include "mixer/mixer_codes.h"
#include "support/simulated_mixer.h"

namespace {

// Names with accents and East Asian wide characters: the levels still
// start in one column on a terminal.
TEST(ListMixer, AlignsByTheColumnsATerminalShows) {
  SimulatedMixer mixer;
  mixer.AddDestination("Playback", {Volume(1), MuxList({1, 0})});
  mixer.AddSource(0, "Kopfh\xc3\xb6rer", {Volume(2)});
  mixer.AddSource(0,
                  "\xe3\x83\x98\xe3\x83\x83\xe3\x83\x89\xe3\x83\x9b\xe3\x83"
                  "\xb3",  // ヘッドホン
                  {Volume(3)});
  DeviceState state;
  std::string error;
  ASSERT_TRUE(ReadDeviceState(mixer, state, error)) << error;
  EXPECT_EQ(ListMixer(state),
            "destination 0 \"Playback\", single-select list\n"
            "  line      \"Playback\"    volume 1, selected: "
            "\"Kopfh\xc3\xb6rer\"\n"
            "  source 0  \"Kopfh\xc3\xb6rer\"   volume 2, selected\n"
            "  source 1  \"\xe3\x83\x98\xe3\x83\x83\xe3\x83\x89\xe3\x83\x9b"
            "\xe3\x83\xb3\"  volume 3, not selected\n");
}

// Where the destination's list picks the default device (the endpoint
// mixer's), its items are named as the default, not as selected.
TEST(ListMixer, NamesTheDefaultDeviceSo) {
  SimulatedMixer mixer;
  mixer.AddDestination(
      "Playback", {Volume(1), MuxList({0, 1}), CommunicationsList({1, 0})});
  mixer.AddSource(0, "Headset", {Volume(2)});
  mixer.AddSource(0, "Speakers", {Volume(3)});
  mixer.SetLineKind(0, -1, KELVARON_LINEF_SELECTED_SOURCE);
  DeviceState state;
  std::string error;
  ASSERT_TRUE(ReadDeviceState(mixer, state, error)) << error;
  EXPECT_EQ(ListMixer(state),
            "destination 0 \"Playback\", single-select list\n"
            "  line      \"Playback\"  volume 1, default: \"Speakers\", "
            "communications default: \"Headset\"\n"
            "  source 0  \"Headset\"   volume 2, not default, communications "
            "default\n"
            "  source 1  \"Speakers\"  volume 3, default\n");
}

}  // namespace
