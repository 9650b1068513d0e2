/*
 * Checks the numbering of endpoints that share a name and direction, using endpoints built from an
 * owner and a name, and kept records built from the same parts. The table test feeds NumberTwins
 * the present endpoints, the kept records and an arrival, then compares the number given to each
 * endpoint and the records to be added. The last test runs GiveTwinNumbers against a KeptTwins
 * store: it counts writes, can change its records when the hold is taken, or can refuse the hold.
 */
#include "mixer/endpoints/twin_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kept_twins.h"

namespace {

// A playback endpoint named "Twin" unless told, known by `owner`.
EndpointFacts Twin(const char* owner, const char* name = "Twin",
                   Flow flow = Flow::kPlayback) {
  EndpointFacts e;
  e.flow = flow;
  // The id joins owner and name, so one owner's endpoints of different names get distinct ids;
  // lasting_id stays the bare owner, which is the key the kept records use.
  e.id = std::string(owner) + "#" + name;
  e.name = name;
  e.lasting_id = owner;
  return e;
}

// The same device under another passing identifier.
EndpointFacts Renamed(EndpointFacts e) {
  // Only the passing id changes; lasting_id stays the same, so numbering treats the result as the
  // same device seen twice.
  e.id += "+";
  return e;
}

TwinNumber Kept(const char* owner, std::size_t number,
                const char* name = "Twin", Flow flow = Flow::kPlayback) {
  return {flow, name, owner, number};
}

// The numbering rule: which number each endpoint present has, and which
// are new and to be kept.
TEST(TwinNumbersTest, NumbersBelongToTheirDevices) {
  struct Case {
    const char* what;
    std::vector<EndpointFacts> present;
    std::vector<TwinNumber> kept;
    const char* arrival;  // an owner, or ""
    std::vector<std::size_t> numbers;
    std::vector<TwinNumber> added;
  };
  const Case cases[] = {
      {"a device alone with its name: 1, nothing kept",
       {Twin("b"), Twin("a", "Other")},
       {},
       "",
       {1, 1},
       {}},
      {"twins first seen together: by lasting identifier, all kept",
       {Twin("c"), Twin("a"), Twin("b")},
       {},
       "",
       {3, 1, 2},
       {Kept("a", 1), Kept("b", 2), Kept("c", 3)}},
      {"twins kept, both present: nothing new",
       {Twin("b"), Twin("a")},
       {Kept("a", 1), Kept("b", 2)},
       "",
       {2, 1},
       {}},
      {"the second twin alone keeps its number",
       {Twin("b")},
       {Kept("a", 1), Kept("b", 2)},
       "",
       {2},
       {}},
      {"the first twin alone keeps its number",
       {Twin("a")},
       {Kept("a", 1), Kept("b", 2)},
       "",
       {1},
       {}},
      {"a new device of a kept name, alone: the lowest number not given",
       {Twin("c")},
       {Kept("a", 1), Kept("b", 2)},
       "",
       {3},
       {Kept("c", 3)}},
      {"a new twin fills a gap",
       {Twin("b"), Twin("a")},
       {Kept("a", 1), Kept("c", 3)},
       "",
       {2, 1},
       {Kept("b", 2)}},
      {"one that arrives beside one alone: after it, whatever its identifier",
       {Twin("z"), Twin("a")},
       {},
       "a",
       {1, 2},
       {Kept("z", 1), Kept("a", 2)}},
      {"an arrival with a kept number keeps it",
       {Twin("z"), Twin("a")},
       {Kept("a", 1)},
       "a",
       {2, 1},
       {Kept("z", 2)}},
      {"numbers of another name or direction are not this one's",
       {Twin("b"), Twin("a", "Twin", Flow::kRecording)},
       {Kept("x", 1, "Other"), Kept("y", 1, "Twin", Flow::kRecording)},
       "",
       {1, 2},
       {Kept("a", 2, "Twin", Flow::kRecording)}},
      {"two present of one lasting identifier: the second's number not kept",
       {Twin("a"), Renamed(Twin("a"))},
       {},
       "",
       {1, 2},
       {Kept("a", 1)}},
      {"a kept number given twice: the first record stands",
       {Twin("b"), Twin("a")},
       {Kept("a", 1), Kept("b", 1)},
       "",
       {2, 1},
       {Kept("b", 2)}},
  };
  for (const Case& c : cases) {
    std::string arrival;
    for (const EndpointFacts& e : c.present) {
      // NumberTwins takes the arrival by id, so the case's owner is turned into that endpoint's
      // id; owners here are never empty, so an arrival of "" matches nothing and stays "".
      if (e.lasting_id == c.arrival) arrival = e.id;
    }
    const GivenTwinNumbers given = NumberTwins(c.present, c.kept, arrival);
    EXPECT_EQ(given.numbers, c.numbers) << c.what;
    EXPECT_EQ(given.added, c.added) << c.what;
  }
}

// As checked here, number 1 leaves a name unchanged and any other adds " (n)": "Twin" with 3 gives
// "Twin (3)", while "Other" with 1 stays "Other".
TEST(TwinNumbersTest, NamesCarryTheirNumbers) {
  EXPECT_EQ(
      NumberedLineNames({Twin("a"), Twin("b"), Twin("c", "Other")}, {1, 3, 1}),
      (std::vector<std::string>{"Twin", "Twin (3)", "Other"}));
}

// What is given is kept once, under the store's hold, from what it keeps
// then; where nothing can be kept the numbers are given all the same.
TEST(TwinNumbersTest, NewNumbersAreKeptUnderTheHold) {
  const std::vector<EndpointFacts> present = {Twin("b"), Twin("a")};

  KeptTwins store;
  EXPECT_EQ(GiveTwinNumbers(store, present, ""),
            (std::vector<std::size_t>{2, 1}));
  EXPECT_EQ(store.numbers,
            (std::vector<TwinNumber>{Kept("a", 1), Kept("b", 2)}));
  // Both owners are now kept, so nothing is added and writes stays at 1.
  EXPECT_EQ(GiveTwinNumbers(store, present, ""),
            (std::vector<std::size_t>{2, 1}));
  EXPECT_EQ(store.writes, 1) << "nothing new, nothing written";

  // Another program gave "b" number 1 between the read and the hold.
  KeptTwins raced;
  // The callback swaps in b = 1 when the hold is taken; the expected numbers follow that record,
  // not the empty read, so b gets 1 and a fills 2.
  raced.on_hold = [&] { raced.numbers = {Kept("b", 1)}; };
  EXPECT_EQ(GiveTwinNumbers(raced, present, ""),
            (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(raced.numbers,
            (std::vector<TwinNumber>{Kept("b", 1), Kept("a", 2)}));

  KeptTwins read_only;
  // Without a hold, numbers are still worked out from the read record: b keeps 1, then a and c get
  // 2 and 3, and writes stays 0.
  read_only.can_hold = false;
  read_only.numbers = {Kept("b", 1)};
  EXPECT_EQ(GiveTwinNumbers(read_only, {Twin("b"), Twin("a"), Twin("c")}, ""),
            (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(read_only.writes, 0);
}

}  // namespace
