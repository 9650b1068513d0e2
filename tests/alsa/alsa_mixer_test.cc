// The ALSA backend through real alsa-lib, against the test card plugin
// (fake_card_plugin.cc): what the core sees of the card, and what reaches
// the card's controls when settings files are applied.
#include "mixer/alsa/alsa_mixer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake_card_test.h"
#include "mixer/mixer_codes.h"
#include "run/run_sequence.h"
#include "support/show_error_recorder.h"

namespace {

namespace fs = std::filesystem;
using Values = std::vector<long>;
using Texts = std::vector<std::string>;

class AlsaMixerTest : public FakeCardTest {
 protected:
  // Sets a control's values before the card is opened.
  void Seed(const std::string& name, unsigned index, const Values& values) {
    std::ofstream out(dir_ / "state", std::ios::app);
    out << name << '\t' << index << '\t';
    for (std::size_t i = 0; i < values.size(); ++i) {
      out << (i ? " " : "") << values[i];
    }
    out << '\n';
  }

  // A control's values as the card last stored them; empty while no
  // control has changed (the card then stores nothing).
  Values Control(const std::string& name, unsigned index = 0) {
    std::ifstream in(dir_ / "state");
    std::string line;
    const std::string key = name + '\t' + std::to_string(index) + '\t';
    while (std::getline(in, line)) {
      if (line.compare(0, key.size(), key) != 0) continue;
      std::istringstream numbers(line.substr(key.size()));
      Values values;
      for (long v; numbers >> v;) values.push_back(v);
      return values;
    }
    return {};
  }

  // The writes the card has received since the last call, changed or not:
  // "Name,index" each.
  Texts TakeWrites() {
    Texts writes;
    std::ifstream in(dir_ / "writes");
    for (std::string line; std::getline(in, line);) {
      writes.push_back(line.replace(line.find('\t'), 1, ","));
    }
    in.close();
    fs::remove(dir_ / "writes");
    return writes;
  }

  // Runs the program's sequence on a settings file holding `text`; the exit
  // status.
  int Apply(const std::string& text) {
    const fs::path file = dir_ / "settings.txt";
    std::ofstream(file) << text;
    const std::string path = file.string();
    const char* argv[] = {"kelvaron", path.c_str()};
    auto table = std::make_unique<SettingsTable>();
    return RunSequence(2, argv, *table, AlsaMixer(), TestNotices());
  }
};

// The lines the core sees, destination by destination: "Name" for a
// destination, "  Name" for its sources, each with its control types.
std::string LinesText(MixerApi& mixer, MixerHandle h) {
  auto controls = [&](const MixerLine& line) {
    std::string kinds;
    const std::pair<std::uint32_t, const char*> types[] = {
        {MIXERCONTROL_CONTROLTYPE_VOLUME, " volume"},
        {MIXERCONTROL_CONTROLTYPE_MUTE, " mute"},
        {MIXERCONTROL_CONTROLTYPE_MIXER, " mixer"},
        {MIXERCONTROL_CONTROLTYPE_MUX, " mux"}};
    std::uint32_t found = 0;
    for (const auto& [type, label] : types) {
      MixerLineControls lc;
      lc.dwLineID = line.dwLineID;
      lc.dwControlType = type;
      lc.cControls = line.cControls;
      if (mixer.GetLineControls(h, &lc, 0x80000002u) == MIXER_OK) {
        kinds += label;
        ++found;
      }
    }
    EXPECT_EQ(found, line.cControls) << line.szName;
    return kinds;
  };
  std::string text;
  MixerCaps caps;
  EXPECT_EQ(mixer.GetDevCaps(h, &caps), MIXER_OK);
  for (std::uint32_t d = 0; d < caps.cDestinations; ++d) {
    MixerLine dest;
    dest.dwDestination = d;
    EXPECT_EQ(mixer.GetLineInfo(h, &dest, 0x80000000u), MIXER_OK);
    text += std::string(dest.szName) + ":" + controls(dest) + "\n";
    for (std::uint32_t s = 0; s < dest.cConnections; ++s) {
      MixerLine source;
      source.dwDestination = d;
      source.dwSource = s;
      EXPECT_EQ(mixer.GetLineInfo(h, &source, 1), MIXER_OK);
      text += "  " + std::string(source.szName) + ":" + controls(source) + "\n";
    }
  }
  return text;
}

TEST_F(AlsaMixerTest, PresentsEachCardAsDestinationsSourcesAndControls) {
  struct Case {
    const char* card;
    const char* lines;
  };
  const Case cases[] = {
      {"mux",
       "Master: volume mute\n"
       "  Headphone: volume mute\n"
       "  Headphone,1: volume mute\n"
       "  Bass: volume\n"
       "  PCM: volume\n"
       "  Line: volume mute\n"
       "  CD: volume mute\n"
       "  Mic: volume mute\n"
       "  PC Speaker: volume mute\n"
       "Capture: volume mute mux\n"
       "  Line: volume\n"
       "  CD: volume\n"
       "  Mic: volume\n"
       "  Mix: volume\n"},
      {"mixer",
       "Master: volume mute\n"
       "  Headphone: volume mute\n"
       "  Headphone,1: volume mute\n"
       "  Bass: volume\n"
       "  PCM: volume\n"
       "  Line: volume mute\n"
       "  CD: volume mute\n"
       "  Mic: volume mute\n"
       "  PC Speaker: volume mute\n"
       "Capture: volume mute mixer\n"
       "  Line: volume\n"
       "  CD: volume\n"
       "  Mic: volume\n"},
      {"input",
       "Master: volume mute\n"
       "  PCM: volume\n"
       "Capture: volume mute mux\n"
       "  Mic: volume\n"
       "  Line: volume\n"
       "  Front Mic: volume\n"},
  };
  MixerApi& mixer = AlsaMixer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    UseCard(c.card);
    ASSERT_EQ(mixer.GetNumDevs(), 1u);
    MixerHandle h = 0;
    ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);
    EXPECT_EQ(LinesText(mixer, h), c.lines);
    EXPECT_EQ(mixer.Close(h), MIXER_OK);
  }
}

TEST_F(AlsaMixerTest, PlaybackSettingsReachEveryChannelScaledToTheRange) {
  Seed("Headphone Playback Switch", 0, {0, 1});
  EXPECT_EQ(Apply("[Playback]\n"
                  "Master\n65535\n"
                  "Headphone\n0\n"
                  "Headphone,1\n32768,M\n"
                  "PCM\n32768\n"
                  "Bass\n32767\n"
                  "PC Speaker\n65535,M\n"),
            0);
  EXPECT_EQ(TakeNotices(), Texts{});
  EXPECT_EQ(Control("Master Playback Volume"), (Values{87, 87}));
  EXPECT_EQ(Control("Master Playback Switch"), (Values{1, 1}));
  EXPECT_EQ(Control("Headphone Playback Volume"), (Values{0, 0}));
  EXPECT_EQ(Control("Headphone Playback Switch"), (Values{1, 1}));
  EXPECT_EQ(Control("Headphone Playback Volume", 1), (Values{44, 44}));
  EXPECT_EQ(Control("Headphone Playback Switch", 1), (Values{0, 0}));
  EXPECT_EQ(Control("PCM Playback Volume"), (Values{128, 128}));
  EXPECT_EQ(Control("Bass Playback Volume"), (Values{0, 0}));  // mid of -12..12
  EXPECT_EQ(Control("PC Speaker Playback Volume"), (Values{15}));
  EXPECT_EQ(Control("PC Speaker Playback Switch"), (Values{0}));
  // Lines not named keep the card's values.
  EXPECT_EQ(Control("Capture Source"), (Values{0, 0}));
  EXPECT_EQ(Control("Line Playback Volume"), (Values{10, 10}));
}

TEST_F(AlsaMixerTest, RecordingSourceIsPickedFromTheCaptureSourceList) {
  EXPECT_EQ(Apply("[Playback]\n"
                  "[Recording]\n"
                  "Capture\n0,M\n"
                  "CD\n65535,S\n"
                  "Mix\n32768,S\n"),
            0);
  EXPECT_EQ(TakeNotices(), Texts{});
  // The last source marked S wins; its level is the card's capture gain.
  EXPECT_EQ(Control("Capture Source"), (Values{3, 3}));
  EXPECT_EQ(Control("Capture Volume"), (Values{32, 32}));
  // Naming a source does not unmute the capture.
  EXPECT_EQ(Control("Capture Switch"), (Values{0, 0}));

  EXPECT_EQ(Apply("[Playback]\n[Recording]\nMic\n100\n"), 0);
  EXPECT_EQ(TakeNotices(), Texts{});  // no S: the single-select list is kept
  EXPECT_EQ(Control("Capture Source"), (Values{3, 3}));
}

TEST_F(AlsaMixerTest, IndependentCaptureSwitchesAreSetOneByOne) {
  UseCard("mixer");
  // "Capture" comes first: an entry for the destination line itself stands
  // for item 0 of the list, and without "S" it would deselect Line.
  EXPECT_EQ(Apply("[Playback]\n"
                  "[Recording]\n"
                  "Capture\n65535\n"
                  "Line\n65535,S\n"
                  "Mic\n10000\n"
                  "CD\n0,S\n"),
            0);
  EXPECT_EQ(TakeNotices(), Texts{});
  EXPECT_EQ(Control("Line Capture Switch"), (Values{1, 1}));
  EXPECT_EQ(Control("CD Capture Switch"), (Values{1, 1}));
  EXPECT_EQ(Control("Mic Capture Switch"), (Values{0, 0}));
  EXPECT_EQ(Control("Mic Capture Volume"), (Values{5, 5}));  // its own gain
  // CD has no capture volume of its own: its level, written last, is the
  // card's capture gain.
  EXPECT_EQ(Control("Capture Volume"), (Values{0, 0}));
  EXPECT_EQ(Control("Capture Switch"), (Values{1, 1}));
}

// Mic is a line of both destinations. Setting its capture must not bring
// back its playback state: on the single-select card it is written through
// the simple mixer, on the other through its own controls.
TEST_F(AlsaMixerTest, OneElementOnBothDestinationsKeepsBothSettings) {
  for (const char* card : {"mux", "mixer"}) {
    SCOPED_TRACE(card);
    UseCard(card);
    Seed("Capture Source", 0, {1, 1});  // Line, on the single-select card
    EXPECT_EQ(Apply("[Playback]\n"
                    "Mic\n65535,M\n"
                    "[Recording]\n"
                    "Mic\n0,S\n"),
              0);
    EXPECT_EQ(TakeNotices(), Texts{});
    EXPECT_EQ(Control("Mic Playback Volume"), (Values{31, 31}));
    EXPECT_EQ(Control("Mic Playback Switch"), (Values{0, 0}));
    if (std::string(card) == "mux") {
      EXPECT_EQ(Control("Capture Source"), (Values{0, 0}));  // Mic
      EXPECT_EQ(Control("Capture Volume"), (Values{0, 0}));
    } else {
      EXPECT_EQ(Control("Mic Capture Switch"), (Values{1, 1}));
      EXPECT_EQ(Control("Mic Capture Volume"), (Values{0, 0}));
    }
    fs::remove(dir_ / "state");
  }
}

// Several sources marked S in one section, in every order, from every
// starting selection: on a card that records one source at a time the last
// one is recorded, on a card with a switch per source each one is switched
// on and the others keep their state. Selecting one source switches the
// others off, so a later entry must never be judged from what was read
// before that.
TEST_F(AlsaMixerTest, EverySelectionOrderEndsWithTheRightSources) {
  struct Card {
    const char* kind;
    std::vector<std::string> sources;
    // The control holding the choice, on a card that records one source at
    // a time; else each source has "<name> Capture Switch".
    const char* choice;
    std::size_t channels;
  };
  const Card cards[] = {
      {"mux", {"Mic", "Line", "CD", "Mix"}, "Capture Source", 2},
      {"input", {"Mic", "Line", "Front Mic"}, "Input Source", 1},
      {"mixer", {"Mic", "Line", "CD"}, nullptr, 2},
  };
  using Selection = std::vector<bool>;  // by source
  for (const Card& card : cards) {
    UseCard(card.kind);
    const std::size_t n = card.sources.size();
    auto seed = [&](std::size_t start) {
      fs::remove(dir_ / "state");
      if (card.choice != nullptr) {
        Seed(card.choice, 0, Values(card.channels, static_cast<long>(start)));
        return;
      }
      for (std::size_t i = 0; i < n; ++i) {
        Seed(card.sources[i] + " Capture Switch", 0,
             Values(card.channels, i == start ? 1 : 0));
      }
    };
    auto selected = [&] {
      Selection on(n, false);
      for (std::size_t i = 0; i < n; ++i) {
        const Values values =
            card.choice != nullptr
                ? Control(card.choice)
                : Control(card.sources[i] + " Capture Switch");
        const long want = card.choice != nullptr ? static_cast<long>(i) : 1;
        on[i] = values == Values(card.channels, want);
      }
      return on;
    };
    // Every ordered choice of two and of three different sources.
    std::vector<std::vector<std::size_t>> orders;
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = 0; b < n; ++b) {
        if (b == a) continue;
        orders.push_back({a, b});
        for (std::size_t c = 0; c < n; ++c) {
          if (c != a && c != b) orders.push_back({a, b, c});
        }
      }
    }
    for (std::size_t start = 0; start < n; ++start) {
      for (const auto& order : orders) {
        std::string text = "[Playback]\n[Recording]\n";
        std::string trace =
            std::string(card.kind) + ", from " + card.sources[start] + ":";
        Selection expected(n, false);
        if (card.choice == nullptr) expected[start] = true;
        for (std::size_t i : order) {
          text += card.sources[i] + "\n100,S\n";
          trace += " " + card.sources[i];
          if (card.choice != nullptr)
            std::fill(expected.begin(), expected.end(), false);
          expected[i] = true;
        }
        SCOPED_TRACE(trace);
        seed(start);
        EXPECT_EQ(Apply(text), 0);
        EXPECT_EQ(TakeNotices(), Texts{});
        EXPECT_EQ(selected(), expected);
      }
    }
  }
}

TEST_F(AlsaMixerTest, InputSourceItemsAreRecordingSources) {
  UseCard("input");
  EXPECT_EQ(Apply("[Playback]\n[Recording]\nFront Mic\n65535,S\n"), 0);
  EXPECT_EQ(TakeNotices(), Texts{});
  EXPECT_EQ(Control("Input Source"), (Values{2}));
  EXPECT_EQ(Control("Capture Volume"), (Values{63, 63}));
}

// The card is read once, when it is opened; after that only what changes
// is written, judged from what was read and written since.
TEST_F(AlsaMixerTest, OnlyWritesThatChangeSomethingReachTheCard) {
  Seed("Master Playback Volume", 0, {87, 0});
  const std::string text =
      "[Playback]\n"
      "Master\n65535\n"    // one channel below: written
      "Master\n65535\n"    // in place now
      "PCM\n65535\n"       // from 200: written
      "Headphone\n0,M\n"   // both controls change
      "Headphone\n0,M\n";  // in place now
  EXPECT_EQ(Apply(text), 0);
  EXPECT_EQ(TakeNotices(), Texts{});
  EXPECT_EQ(
      TakeWrites(),
      (Texts{"Master Playback Volume,0", "PCM Playback Volume,0",
             "Headphone Playback Volume,0", "Headphone Playback Switch,0"}));
  EXPECT_EQ(Control("Master Playback Volume"), (Values{87, 87}));
  EXPECT_EQ(Control("Headphone Playback Switch"), (Values{0, 0}));
  // A second run finds everything in place.
  EXPECT_EQ(Apply(text), 0);
  EXPECT_EQ(TakeWrites(), Texts{});
}

TEST_F(AlsaMixerTest, LevelsAboveTheScaleAreRefusedAndLeaveTheLine) {
  EXPECT_EQ(Apply("[Playback]\n"
                  "Master\n65536,M\n"
                  "PCM\n-1\n"
                  "Line\n0,M\n"),
            0);
  EXPECT_EQ(TakeNotices(), (Texts{"mixerSetControlDetails error",
                                  "mixerSetControlDetails error"}));
  EXPECT_EQ(Control("Master Playback Volume"), (Values{60, 60}));
  EXPECT_EQ(Control("Master Playback Switch"), (Values{1, 1}));
  EXPECT_EQ(Control("PCM Playback Volume"), (Values{200, 200}));
  EXPECT_EQ(Control("Line Playback Volume"), (Values{0, 0}));
}

TEST_F(AlsaMixerTest, AFailingControlWriteIsReported) {
  setenv("KELVARON_FAKE_FAIL", "PCM Playback Volume", 1);
  EXPECT_EQ(Apply("[Playback]\nPCM\n0\nMaster\n65535,M\n"), 0);
  EXPECT_EQ(TakeNotices(), Texts{"mixerSetControlDetails error"});
  EXPECT_EQ(Control("PCM Playback Volume"), (Values{200, 200}));
  EXPECT_EQ(Control("Master Playback Volume"), (Values{87, 87}));
  EXPECT_EQ(Control("Master Playback Switch"), (Values{0, 0}));
}

TEST_F(AlsaMixerTest, ACardThatDoesNotOpenIsNoDevice) {
  UseCard("none");
  EXPECT_EQ(AlsaMixer().GetNumDevs(), 0u);
  EXPECT_EQ(Apply("[Playback]\nMaster\n0\n"), 1);
  EXPECT_EQ(TakeNotices(), Texts{"mixerGetNumDevs error"});
}

// Reads report the card's present state: the loudest channel, and muted
// only when every channel is off.
TEST_F(AlsaMixerTest, ReadsReportTheCardsState) {
  Seed("Master Playback Volume", 0, {0, 87});
  Seed("Master Playback Switch", 0, {0, 1});
  Seed("Headphone Playback Switch", 0, {0, 0});
  Seed("Capture Source", 0, {2, 2});
  MixerApi& mixer = AlsaMixer();
  ASSERT_EQ(mixer.GetNumDevs(), 1u);
  MixerHandle h = 0;
  ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);

  auto read = [&](std::uint32_t d, int s, std::uint32_t type) {
    MixerLine line;
    line.dwDestination = d;
    line.dwSource = s < 0 ? 0 : static_cast<std::uint32_t>(s);
    EXPECT_EQ(mixer.GetLineInfo(h, &line, s < 0 ? 0x80000000u : 1u), MIXER_OK);
    MixerLineControls lc;
    lc.dwLineID = line.dwLineID;
    lc.dwControlType = type;
    EXPECT_EQ(mixer.GetLineControls(h, &lc, 0x80000002u), MIXER_OK);
    std::vector<std::uint32_t> items(
        std::max<std::uint32_t>(1, lc.control.cMultipleItems), 99);
    MixerControlDetails details{lc.control.dwControlID, 1,
                                lc.control.cMultipleItems, 4, items.data()};
    EXPECT_EQ(mixer.GetControlDetails(h, &details, 0x80000000u), MIXER_OK);
    return items;
  };
  using Items = std::vector<std::uint32_t>;
  EXPECT_EQ(read(0, -1, MIXERCONTROL_CONTROLTYPE_VOLUME), Items{65535});
  EXPECT_EQ(read(0, -1, MIXERCONTROL_CONTROLTYPE_MUTE), Items{0});
  EXPECT_EQ(read(0, 0, MIXERCONTROL_CONTROLTYPE_MUTE), Items{1});  // Headphone
  EXPECT_EQ(read(1, -1, MIXERCONTROL_CONTROLTYPE_MUX), (Items{0, 1, 0, 0}));
  EXPECT_EQ(mixer.Close(h), MIXER_OK);
}

// Requests that do not fit a control fail and touch nothing.
TEST_F(AlsaMixerTest, RequestsThatDoNotFitTheControlFail) {
  MixerApi& mixer = AlsaMixer();
  ASSERT_EQ(mixer.GetNumDevs(), 1u);
  MixerHandle h = 0;
  ASSERT_EQ(mixer.Open(0, &h), MIXER_OK);
  MixerLine capture;
  capture.dwDestination = 1;
  ASSERT_EQ(mixer.GetLineInfo(h, &capture, 0x80000000u), MIXER_OK);
  MixerLineControls lc;
  lc.dwLineID = capture.dwLineID;
  lc.dwControlType = MIXERCONTROL_CONTROLTYPE_MIXER;
  EXPECT_NE(mixer.GetLineControls(h, &lc, 0x80000002u), MIXER_OK);
  lc.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
  ASSERT_EQ(mixer.GetLineControls(h, &lc, 0x80000002u), MIXER_OK);
  const MixerControl mux = lc.control;
  ASSERT_EQ(mux.cMultipleItems, 4u);

  struct Case {
    const char* what;
    std::uint32_t id, channels, multiple, bytes;
  };
  const Case cases[] = {
      {"two channels", mux.dwControlID, 2, 4, 4},
      {"too few items", mux.dwControlID, 1, 3, 4},
      {"8-byte items", mux.dwControlID, 1, 4, 8},
      {"no such control", mux.dwControlID + 1000, 1, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t items[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    MixerControlDetails details{c.id, c.channels, c.multiple, c.bytes, items};
    EXPECT_NE(mixer.GetControlDetails(h, &details, 0x80000000u), MIXER_OK);
    EXPECT_EQ(std::count(items, items + 8, 7u), 8);
    std::fill(items, items + 8, 0);
    items[1] = 1;  // a valid choice, so only the request's shape is wrong
    EXPECT_NE(mixer.SetControlDetails(h, &details, 0x80000000u), MIXER_OK);
  }
  // A single-select list takes one source, neither none nor two.
  for (const auto& choice : {std::vector<std::uint32_t>{1, 1, 0, 0},
                             std::vector<std::uint32_t>{0, 0, 0, 0}}) {
    std::vector<std::uint32_t> items = choice;
    MixerControlDetails details{mux.dwControlID, 1, 4, 4, items.data()};
    EXPECT_NE(mixer.SetControlDetails(h, &details, 0x80000000u), MIXER_OK);
  }
  EXPECT_EQ(mixer.Close(h), MIXER_OK);
  EXPECT_EQ(Control("Capture Source"), Values{});  // never written
  EXPECT_NE(mixer.Close(h), MIXER_OK);  // a closed handle is no longer known
}

}  // namespace
