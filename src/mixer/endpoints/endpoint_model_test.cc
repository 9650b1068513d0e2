/*
 * Tests the endpoint model that turns platform endpoint facts into the two mixer destinations,
 * Playback then Recording, and turns their names into line names. Each test builds facts with the
 * Endpoint helper and checks the model's order, names and selection. The first test checks that a
 * UTF-16 name is converted to UTF-8 and then cut to at most 63 bytes without splitting a
 * character. The others check the ordering (default first, then name, then identifier), the
 * numbering of twins by lasting identifier and the empty and unnamed cases.
 */
#include "mixer/endpoints/endpoint_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mixer/core_audio/utf8_from_utf16.h"

namespace {

// Builds the facts of one endpoint; fields it does not take keep their defaults, so a test sets
// lasting_id itself where it matters.
EndpointFacts Endpoint(Flow flow, const char* id, const char* name,
                       bool is_default = false) {
  EndpointFacts e;
  e.flow = flow;
  e.id = id;
  e.name = name;
  e.is_default = is_default;
  return e;
}

// A Windows name on its way to a line: converted, then cut.
TEST(EndpointModelTest, LineNamesAreUtf8CutAtACharacterBoundary) {
  // Runs of 59 to 62 ASCII bytes put the next character just before, at or past the 63-byte cut,
  // which the length cases below probe.
  const std::u16string a62(62, u'a');
  const std::u16string a61(61, u'a');
  const std::u16string a60(60, u'a');
  const std::u16string a59(59, u'a');
  struct Case {
    const char* what;
    std::u16string name;
    std::string line;
  };
  const Case cases[] = {
      {"ASCII", u"Speakers (Realtek(R) Audio)", "Speakers (Realtek(R) Audio)"},
      {"two-byte", u"Mikrofon (USB-Ger\u00e4t)", "Mikrofon (USB-Ger\xc3\xa4t)"},
      {"three-byte", u"\u30b9\u30d4\u30fc\u30ab\u30fc",
       "\xe3\x82\xb9\xe3\x83\x94\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xbc"},
      {"surrogate pair", u"Mic \U0001F3A4", "Mic \xf0\x9f\x8e\xa4"},
      {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b",
       "a\xef\xbf\xbd"
       "b"},
      {"lone low surrogate", std::u16string(1, char16_t(0xDC00)),
       "\xef\xbf\xbd"},
      {"63 bytes kept", a62 + u"b", std::string(62, 'a') + "b"},
      {"64 bytes cut to 63", a62 + u"bc", std::string(62, 'a') + "b"},
      {"two-byte character that would end past 63", a62 + u"\u00e4",
       std::string(62, 'a')},
      {"two-byte character ending at 63", a61 + u"\u00e4x",
       std::string(61, 'a') + "\xc3\xa4"},
      {"four-byte character that would end past 63", a60 + u"\U0001F3A4",
       std::string(60, 'a')},
      {"four-byte character ending at 63", a59 + u"\U0001F3A4",
       std::string(59, 'a') + "\xf0\x9f\x8e\xa4"},
  };
  for (const Case& c : cases) {
    // The name is overwritten with the converted one, so each case goes through Utf8FromUtf16 and
    // then through LineOfEndpoint's cut.
    EndpointFacts facts = Endpoint(Flow::kRecording, "id", "");
    facts.name = Utf8FromUtf16(c.name);
    EXPECT_EQ(LineOfEndpoint(facts).name, c.line) << c.what;
  }
}

// The default first (the destination line stands for item 0), then by name;
// twins numbered whichever is the default.
TEST(EndpointModelTest, DefaultFirstThenByNameThenIdentifier) {
  // Indices matter: the playback endpoints are 1 to 4 and the recording ones 0 and 5, and sources
  // holds these indices into this vector.
  const std::vector<EndpointFacts> endpoints = {
      Endpoint(Flow::kRecording, "r1", "Microphone"),
      Endpoint(Flow::kPlayback, "p3", "Speakers"),
      Endpoint(Flow::kPlayback, "p2", "Headphones", true),
      Endpoint(Flow::kPlayback, "p1", "Speakers"),
      Endpoint(Flow::kPlayback, "p0", "HDMI"),
      Endpoint(Flow::kRecording, "r0", "Line In", true),
  };
  const EndpointModel model = BuildEndpointModel(endpoints);

  const EndpointDestination& playback = model.destinations[0];
  EXPECT_EQ(playback.name, "Playback");
  // Headphones (2) is the default and comes first; the rest are ordered by name, HDMI (4) then the
  // two Speakers, p1 (3) before p3 (1), and the later Speakers is numbered.
  EXPECT_EQ(playback.sources, (std::vector<std::size_t>{2, 4, 3, 1}));
  EXPECT_EQ(playback.source_names,
            (std::vector<std::string>{"Headphones", "HDMI", "Speakers",
                                      "Speakers (2)"}));
  // The default sits at position 0 of sources, so the selection is 0.
  EXPECT_EQ(playback.selected, 0);

  const EndpointDestination& recording = model.destinations[1];
  EXPECT_EQ(recording.name, "Recording");
  // Line In (5) is the recording default and goes ahead of Microphone (0).
  EXPECT_EQ(recording.sources, (std::vector<std::size_t>{5, 0}));
  EXPECT_EQ(recording.selected, 0);
}

// Twins are numbered by their lasting identifiers, whatever the default,
// the order the system lists them in, or their passing identifiers; a
// number's suffix is kept when the name is cut.
TEST(EndpointModelTest, TwinsAreNumberedByTheirLastingIdentifiers) {
  // Reports each source as its lasting identifier paired with its line name, sorted, so only the
  // pairing is compared and not the order.
  const auto names = [](std::vector<EndpointFacts> endpoints) {
    const EndpointDestination d = BuildEndpointModel(endpoints).destinations[0];
    std::vector<std::string> out;
    for (std::size_t k = 0; k < d.sources.size(); ++k) {
      out.push_back(endpoints[d.sources[k]].lasting_id + "=" +
                    d.source_names[k]);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> want = {"usb-1=Headset", "usb-2=Headset (2)",
                                         "usb-3=Headset (3)", "x=Speakers"};
  // Each variant gives the default to a different endpoint and reverses the list on odd variants;
  // usb-1 stays unnumbered and usb-3 gets (3) in all four.
  for (int variant = 0; variant < 4; ++variant) {
    std::vector<EndpointFacts> e = {
        Endpoint(Flow::kPlayback, "9", "Headset", variant == 1),
        Endpoint(Flow::kPlayback, "1", "Headset", variant == 2),
        Endpoint(Flow::kPlayback, "5", "Headset", variant == 3),
        Endpoint(Flow::kPlayback, "0", "Speakers", variant == 0),
    };
    e[0].lasting_id = "usb-2";
    e[1].lasting_id = "usb-3";
    e[2].lasting_id = "usb-1";
    e[3].lasting_id = "x";
    if (variant % 2 == 1) std::reverse(e.begin(), e.end());
    EXPECT_EQ(names(e), want) << variant;
  }

  // A 70-byte name is cut to 63 bytes, and the twin's base is cut to 59 so that " (2)" still fits
  // in 63.
  const std::string long_name = std::string(70, 'a');
  std::vector<EndpointFacts> e = {Endpoint(Flow::kPlayback, "1", ""),
                                  Endpoint(Flow::kPlayback, "2", "")};
  e[0].name = e[1].name = long_name;
  const EndpointDestination d = BuildEndpointModel(e).destinations[0];
  EXPECT_EQ(d.source_names[0], std::string(63, 'a'));
  EXPECT_EQ(d.source_names[1], std::string(59, 'a') + " (2)");

  struct Case {
    const char* name;
    bool twin;
  };
  // A twin name is the base itself, or the base plus " (n)" where n is 2 or more and has no
  // leading zero; any other suffix or base is no twin.
  for (const Case& c : {Case{"Headset", true}, Case{"Headset (2)", true},
                        Case{"Headset (12)", true}, Case{"Headset (1)", false},
                        Case{"Headset (02)", false}, Case{"Headset ()", false},
                        Case{"Headset 2", false}, Case{"Headsets (2)", false},
                        Case{"Head (2)", false}}) {
    EXPECT_EQ(IsTwinName("Headset", c.name), c.twin) << c.name;
  }
  EXPECT_TRUE(IsTwinName(std::string(63, 'a'), std::string(59, 'a') + " (2)"));
}

TEST(EndpointModelTest, OrderDoesNotDependOnTheEnumerationOrder) {
  std::vector<EndpointFacts> endpoints = {
      Endpoint(Flow::kPlayback, "b", "Speakers"),
      Endpoint(Flow::kPlayback, "a", "Speakers"),
      Endpoint(Flow::kPlayback, "c", "Headphones"),
  };
  // No default here, so Headphones comes first by name and the two Speakers follow by identifier,
  // a before b, in both listing orders.
  const std::vector<std::size_t> forward =
      BuildEndpointModel(endpoints).destinations[0].sources;
  std::vector<std::string> ids;
  for (std::size_t i : forward) ids.push_back(endpoints[i].id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));

  std::reverse(endpoints.begin(), endpoints.end());
  ids.clear();
  for (std::size_t i : BuildEndpointModel(endpoints).destinations[0].sources) {
    ids.push_back(endpoints[i].id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(EndpointModelTest, BothDestinationsExistWithoutEndpointsOrDefaults) {
  // Both destinations exist even with no endpoints, with no sources and the selection -1.
  const EndpointModel empty = BuildEndpointModel({});
  EXPECT_EQ(empty.destinations[0].name, "Playback");
  EXPECT_EQ(empty.destinations[1].name, "Recording");
  for (const EndpointDestination& d : empty.destinations) {
    EXPECT_TRUE(d.sources.empty());
    EXPECT_EQ(d.selected, -1);
  }

  // Without a default the destination line stands for no endpoint.
  const EndpointModel no_default =
      BuildEndpointModel({Endpoint(Flow::kPlayback, "p", "Speakers")});
  EXPECT_EQ(no_default.destinations[0].sources.size(), 1u);
  EXPECT_EQ(no_default.destinations[0].selected, -1);

  // Only the first endpoint that claims to be the default is taken as it.
  const EndpointModel two_defaults =
      BuildEndpointModel({Endpoint(Flow::kPlayback, "p1", "B", true),
                          Endpoint(Flow::kPlayback, "p0", "A", true)});
  // Both claim the default, and B, listed first, comes first even though A sorts before it by
  // name.
  EXPECT_EQ(two_defaults.destinations[0].source_names,
            (std::vector<std::string>{"B", "A"}));
}

TEST(EndpointModelTest, AnEndpointWithoutANameIsKnownByItsIdentifier) {
  // With an empty name, the identifier is used as the source name.
  const EndpointModel model = BuildEndpointModel(
      {Endpoint(Flow::kRecording, "{0.0.1.00000000}.{42}", "")});
  EXPECT_EQ(model.destinations[1].source_names,
            (std::vector<std::string>{"{0.0.1.00000000}.{42}"}));
}

}  // namespace
