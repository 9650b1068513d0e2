#include "mixer/endpoints/twin_numbers_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

TwinNumber Kept(const std::string& owner, std::size_t number,
                const std::string& name = "Twin", Flow flow = Flow::kPlayback) {
  return {flow, name, owner, number};
}

const std::string HEADER = "kelvaron-twin-numbers 1\n";

// What is written is read back, whatever bytes the names and owners hold.
TEST(TwinNumbersFileTest, TextRoundTrip) {
  const std::vector<TwinNumber> numbers = {
      Kept("/pci-0000:00:14.0-usb-0:2:1.0", 1, "USB Audio Device"),
      Kept("{0.0.1.00000000}.{5c1f}", 12, "Mikrofon (USB-Ger\xc3\xa4t)",
           Flow::kRecording),
      Kept("odd\\owner\twith\nall\rfour", 2, "tab\tname\\"),
  };
  const std::string text = TwinNumbersText(numbers);
  EXPECT_EQ(text.rfind('#', 0), 0u) << "it opens with what it is";
  EXPECT_NE(text.find(HEADER + "playback\t1\t/pci-0000:00:14.0-usb-0:2:1.0\t"
                               "USB Audio Device\n"),
            std::string::npos);
  EXPECT_EQ(ParseTwinNumbers(text), numbers);
}

// A damaged file keeps what can still be told; one that is not ours keeps
// nothing.
TEST(TwinNumbersFileTest, DamagedTextKeepsWhatCanBeTold) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TwinNumber> numbers;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"no header", "playback\t1\ta\tTwin\n", {}},
      {"another header", "kelvaron-twin-numbers 2\nplayback\t1\ta\tTwin\n", {}},
      {"binary", std::string("\x00\xff\x13garbage\n", 11), {}},
      {"cut in the middle of a line",
       HEADER + "playback\t1\ta\tTwin\nplayback\t2\tb",
       {Kept("a", 1)}},
      {"lines that are not numbers passed over",
       HEADER +
           "speakers\t2\tb\tTwin\nplayback\t0\tb\tTwin\nplayback\t02\tb\tTwin\n"
           "playback\tx\tb\tTwin\nplayback\t10000\tb\tTwin\n"
           "playback\t2\t\tTwin\nplayback\t2\tb\t\nplayback\t2\tb\\q\tTwin\n"
           "playback\t2\tb\tTwin\textra\nplayback\t2\tb\tTwin\n",
       {Kept("b", 2)}},
      {"an owner's second number, a number's second owner",
       HEADER + "playback\t1\ta\tTwin\nplayback\t2\ta\tTwin\n"
                "playback\t1\tb\tTwin\nrecording\t1\tb\tTwin\n",
       {Kept("a", 1), Kept("b", 1, "Twin", Flow::kRecording)}},
      {"CR LF line ends",
       "# x\r\n" + std::string("kelvaron-twin-numbers 1\r\n") +
           "playback\t2\tb\tTwin\r\n",
       {Kept("b", 2)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseTwinNumbers(c.text), c.numbers) << c.what;
  }
}

class TwinNumbersFileInFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() /
              ("kelvaron-twins-" + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // The state folder, made by the store when it first keeps a number.
  std::string State() const {
    return (folder_ / "state" / "kelvaron").string();
  }

  fs::path folder_;
};

// The folder is made when a number is first kept; a damaged file gives
// numbers afresh and is replaced by a whole one; where no folder can be
// made nothing is kept, and numbers are given all the same.
TEST_F(TwinNumbersFileInFolder, KeepsReplacesAndDoesWithout) {
  std::vector<EndpointFacts> present(2);
  present[0].id = present[0].lasting_id = "b";
  present[1].id = present[1].lasting_id = "a";
  present[0].name = present[1].name = "Twin";

  TwinNumbersFile file(State());
  EXPECT_TRUE(file.Read().empty()) << "no file yet";
  EXPECT_EQ(GiveTwinNumbers(file, present, ""),
            (std::vector<std::size_t>{2, 1}));
  EXPECT_EQ(file.Read(), (std::vector<TwinNumber>{Kept("a", 1), Kept("b", 2)}));
  EXPECT_EQ(TwinNumbersFile(State()).Read(), file.Read()) << "another program";

  {
    std::ofstream damaged(file.Path(), std::ios::binary | std::ios::trunc);
    damaged << "\x01\x02 not a file of numbers\n";
  }
  present.pop_back();  // "a" is away: "b" is numbered afresh
  EXPECT_EQ(GiveTwinNumbers(file, present, ""), (std::vector<std::size_t>{1}));
  present[0].lasting_id = "c";
  present[0].id = "c";
  present.push_back(present[0]);
  present[1].id = present[1].lasting_id = "d";
  EXPECT_EQ(GiveTwinNumbers(file, present, ""),
            (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(file.Read(), (std::vector<TwinNumber>{Kept("c", 1), Kept("d", 2)}));

  // Its folder's place taken by a file: nothing kept, nothing fails.
  std::ofstream(folder_ / "blocked").put('x');
  TwinNumbersFile blocked((folder_ / "blocked" / "kelvaron").string());
  EXPECT_FALSE(blocked.Hold());
  EXPECT_EQ(GiveTwinNumbers(blocked, present, ""),
            (std::vector<std::size_t>{1, 2}));
  EXPECT_TRUE(blocked.Read().empty());
  TwinNumbersFile nowhere("");
  EXPECT_EQ(GiveTwinNumbers(nowhere, present, ""),
            (std::vector<std::size_t>{1, 2}));
}

// Programs that give numbers at once, each to twins only it sees: each twin
// gets a number of its own, and none is lost.
TEST_F(TwinNumbersFileInFolder, ProgramsGivingNumbersAtOnceLoseNone) {
  constexpr int PROGRAMS = 6;
  constexpr int TWINS_EACH = 6;
  std::vector<std::thread> programs;
  for (int p = 0; p < PROGRAMS; ++p) {
    programs.emplace_back([this, p] {
      // A store of its own: its own lock, as another process's.
      TwinNumbersFile file(State());
      std::vector<EndpointFacts> present;
      for (int t = 0; t < TWINS_EACH; ++t) {
        EndpointFacts e;
        e.id = e.lasting_id = "p" + std::to_string(p) + "-" + std::to_string(t);
        e.name = "Twin";
        present.push_back(e);
        GiveTwinNumbers(file, present, e.id);
      }
    });
  }
  for (std::thread& p : programs) p.join();

  const std::vector<TwinNumber> kept = TwinNumbersFile(State()).Read();
  std::set<std::string> owners;
  std::set<std::size_t> numbers;
  for (const TwinNumber& k : kept) {
    owners.insert(k.owner);
    numbers.insert(k.number);
  }
  EXPECT_EQ(owners.size(), std::size_t{PROGRAMS * TWINS_EACH});
  ASSERT_EQ(numbers.size(), std::size_t{PROGRAMS * TWINS_EACH});
  EXPECT_EQ(*numbers.rbegin(), std::size_t{PROGRAMS * TWINS_EACH});
}

}  // namespace
