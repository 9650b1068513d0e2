/*
 * Tests the settings loader against in-memory bytes, byte sources that fail part-way, and files on
 * disk, each time comparing a text dump of the table, the return value and the notices raised.
 * Table-driven cases go through Load and Check, one case at a time. Other tests cover read errors,
 * paths that are not regular files, the byte bound, UTF-16 input, LevelOf, and the order of
 * observer calls with notices between them. Notices gather in TestNotices and are drained by
 * TakeNotices, so each check takes them right after its own load.
 */
#include "settings/load_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "support/failing_bytes.h"
#include "support/show_error_recorder.h"
#include "support/test_file_path.h"

namespace {

// The table as text: one "section:name=level/mark" a line, mark one of
// "-", "M", "S", "C", followed by "H" for a held entry.
std::string Dump(const SettingsTable& table) {
  // Walks the sections in order and only the first `count` entries of each, so sections left empty
  // add nothing to the text. The mark character comes from indexing "-MSC" with the entry's mode.
  std::string text;
  for (int s = 0; s < MAX_SECTIONS; ++s) {
    const SettingsSection& section = table.sections[s];
    for (int k = 0; k < section.count; ++k) {
      const LineEntry& e = section.entries[k];
      text += std::to_string(s) + ":" + e.name + "=" + e.level + "/" +
              "-MSC"[e.mode] + (e.held ? "H" : "") + "\n";
    }
  }
  return text;
}

// One load's three outcomes, kept together so that a case compares them all.
struct Loaded {
  int result;
  std::string table;
  Notices notices;
};

// A fresh table is made for every load, since the loader needs an empty one. The notices are taken
// at once, so none of them carry into the next case.
Loaded Load(const std::string& bytes) {
  auto table = std::make_unique<SettingsTable>();
  MemoryBytes source(bytes.data(), bytes.size());
  int result = LoadSettingsFrom(source, *table, TestNotices());
  return {result, Dump(*table), TakeNotices()};
}

// `result` defaults to 0 and `notices` to none, so a case that loads cleanly gives only its first
// three fields.
struct Case {
  const char* what;
  std::string file;
  std::string table;
  int result = 0;
  Notices notices = {};
};

// Each failed expectation names the case through `what`, since all cases run inside one test.
void Check(const Case& c) {
  Loaded loaded = Load(c.file);
  EXPECT_EQ(loaded.table, c.table) << c.what;
  EXPECT_EQ(loaded.result, c.result) << c.what;
  EXPECT_EQ(loaded.notices, c.notices) << c.what;
}

// The one notice that most failing cases expect.
const Notices kNotCorrect = {"file is not correct"};

TEST(LoadSettings, Format) {
  const Case cases[] = {
      {"empty file", "", ""},
      {"header alone", "[Playback]\n", ""},
      {"sections and marks",
       "[Playback]\nMaster\n800,M\nWave\n,S\n[Recording]\nMic\n50\n",
       "0:Master=800/M\n0:Wave=/S\n1:Mic=50/-\n"},
      {"the first line is a header whatever it holds", "Master\n80\nWave\n",
       "0:80=Wave/-\n"},
      {"a label plays no part", "x\n[Recording]\n[]\nA\n1\n", "2:A=1/-\n"},
      {"three headers fill sections 0 to 2",
       "[a]\nA\n1\n[b]\nB\n2\n[c]\nC\n3\n", "0:A=1/-\n1:B=2/-\n2:C=3/-\n"},
      {"a header after a name line is its value line",
       "[a]\nMaster\n[b]\nWave\n5\n", "0:Master=[b]/-\n0:Wave=5/-\n"},
      {"blank name line", "[a]\n\n5\n", "0:=5/-\n"},
      {"blank value line", "[a]\nMaster\n\n", "0:Master=/-\n"},
      {"name keeps its blanks", "[a]\n Line In  \n5\n", "0: Line In  =5/-\n"},
      {"blank before the comma stays in the level", "[a]\nA\n80 ,M\n",
       "0:A=80 /M\n"},
      {"blank after the comma is no mark", "[a]\nA\n800, M\n", "0:A=800/-\n"},
      {"lower-case mark is no mark", "[a]\nA\n800,m\n", "0:A=800/-\n"},
      {"mark C", "[a]\nA\n800,C\nB\n1,c\n", "0:A=800/C\n0:B=1/-\n"},
      {"anything after the mark is ignored", "[a]\nA\n1,Sxyz,M\n", "0:A=1/S\n"},
      {"comma at the end of the text", "[a]\nA\n1,", "0:A=1/-\n"},
      {"H after a mark, or alone, holds the entry",
       "[a]\nA\n30000,SH\nB\n20000,MH\nC\n40000,CH\nD\n20000,H\n",
       "0:A=30000/SH\n0:B=20000/MH\n0:C=40000/CH\n0:D=20000/-H\n"},
      {"H elsewhere holds nothing",
       "[a]\nA\n1,h\nB\n2,Sh\nC\n3, H\nD\n4,SxH\nE\nH\nF\n6,M\nH\n7\n",
       "0:A=1/-\n0:B=2/S\n0:C=3/-\n0:D=4/S\n0:E=H/-\n0:F=6/M\n0:H=7/-\n"},
      {"what follows the H is ignored", "[a]\nA\n1,SHx\nB\n2,HS\n",
       "0:A=1/SH\n0:B=2/-H\n"},
      {"H at the text's end and before a CR LF",
       "[a]\r\nA\r\n1,MH\r\nB\r\n2,SH", "0:A=1/MH\n0:B=2/SH\n"},
      {"CR LF file", "[a]\r\nMaster\r\n80,M\r\nWave\r\n5\r\n",
       "0:Master=80/M\n0:Wave=5/-\n"},
      {"a CR alone stays in the name", "[a]\nMa\rster\n1\n",
       "0:Ma\rster=1/-\n"},
      {"Ctrl-Z ends the file",
       "[a]\nA\n1\n\x1a"
       "B\n2\n",
       "0:A=1/-\n"},
      {"last value line without a line end", "[a]\nA\n1", "0:A=1/-\n"},
      {"last name line without its value", "[a]\nA\n1\nB\n", "0:A=1/-\n", -1,
       kNotCorrect},
      {"blank line at the end is a name without value", "[a]\nA\n1\n\n",
       "0:A=1/-\n", -1, kNotCorrect},
      {"a 127-character header leaves its line end as an empty name",
       "[" + std::string(125, 'h') + "]\nMaster\n5\n", "0:=Master/-\n", -1,
       kNotCorrect},
  };
  // Each case loads into its own table, so one case's entries never reach the next.
  for (const Case& c : cases) Check(c);
}

// Probes each table limit on both sides of its edge: name length, level length, entries in a
// section and the number of sections.
TEST(LoadSettings, LimitsOfTheTable) {
  // The edge of the name limit: 63 characters are stored and 64 are passed over without a notice.
  const std::string name63(63, 'n');
  const std::string name64(64, 'n');
  std::string entries32;
  std::string dump32;
  // Names L0 to L31, each with its own number as the level, and the dump those 32 entries must
  // give.
  for (int i = 0; i < 32; ++i) {
    entries32 += "L" + std::to_string(i) + "\n" + std::to_string(i) + "\n";
    dump32 += "0:L" + std::to_string(i) + "=" + std::to_string(i) + "/-\n";
  }
  // The first line "[0]" heads section 0 and "[1]" to "[7]" head sections 1 to 7, so an entry
  // after them lands in section 7.
  std::string headers8 = "[0]\n";
  for (int s = 1; s < 8; ++s) headers8 += "[" + std::to_string(s) + "]\n";

  // In the 33rd-entry case, X and Y are both left out but only one notice is raised. The next
  // header still opens section 1, where Z is stored.
  const Case cases[] = {
      {"63-character name", "[a]\n" + name63 + "\n1\n",
       "0:" + name63 + "=1/-\n"},
      // No mixer line has a longer name: such an entry could never apply.
      {"64-character name is passed over", "[a]\n" + name64 + "\n1\nB\n2\n",
       "0:B=2/-\n"},
      {"7-character level", "[a]\nA\n   1234,M\n", "0:A=   1234/M\n"},
      {"8-character level is left out and told", "[a]\nA\n12345678,M\nB\n2\n",
       "0:B=2/-\n", -1, kNotCorrect},
      {"32 entries", "[a]\n" + entries32, dump32},
      {"the 33rd entry and later are left out, told once",
       "[a]\n" + entries32 + "X\n1\nY\n2\n[b]\nZ\n3\n", dump32 + "1:Z=3/-\n",
       -1, kNotCorrect},
      {"8 sections", headers8 + "A\n1\n", "7:A=1/-\n"},
      {"entries past the eighth section are passed over",
       headers8 + "A\n1\n[8]\nB\n2\n[9]\nC\n3\n", "7:A=1/-\n"},
  };
  for (const Case& c : cases) Check(c);
}

// FailingBytes gives `before` and then fails. Every case returns -1, even where the same bytes
// ending normally would load cleanly, as "[a]\nA\n1\n[b]\nB\n2,M\n" would. The last case has two
// notices: one for the entry left out and one for the read error.
TEST(LoadSettings, AReadErrorIsNeverTheEndOfTheFile) {
  const struct {
    const char* what;
    std::string before;  // the bytes read before the error
    std::string table;
    Notices notices;
  } cases[] = {
      {"no byte can be read", "", "", {"fopen error"}},
      {"after the header", "[a]\n", "", kNotCorrect},
      {"after whole entries", "[a]\nA\n1\n[b]\nB\n2,M\n", "0:A=1/-\n1:B=2/M\n",
       kNotCorrect},
      {"after a name line", "[a]\nA\n1\nB\n", "0:A=1/-\n", kNotCorrect},
      {"inside a value line: that entry is left out", "[a]\nA\n1\nB\n2",
       "0:A=1/-\n", kNotCorrect},
      {"inside a name line", "[a]\nA\n1\nMas", "0:A=1/-\n", kNotCorrect},
      {"after an entry left out for its level",
       "[a]\nA\n12345678\nB\n2\n",
       "0:B=2/-\n",
       {"file is not correct", "file is not correct"}},
  };
  // Each case gets its own table and source; the notices are drained before the next case.
  for (const auto& c : cases) {
    auto table = std::make_unique<SettingsTable>();
    FailingBytes source(c.before);
    EXPECT_EQ(LoadSettingsFrom(source, *table, TestNotices()), -1) << c.what;
    EXPECT_EQ(Dump(*table), c.table) << c.what;
    EXPECT_EQ(TakeNotices(), c.notices) << c.what;
  }
}

// The file is written in binary so its CR LF line ends reach the loader as given. The file is
// removed afterwards.
TEST(LoadSettings, ReadsAFileOnDisk) {
  const std::string path = TestFilePath("sndvol.txt");
  std::ofstream(path, std::ios::binary) << "[a]\r\nMaster\r\n80,M\r\n";
  auto table = std::make_unique<SettingsTable>();
  EXPECT_EQ(LoadSettings(path.c_str(), *table, TestNotices()), 0);
  EXPECT_EQ(Dump(*table), "0:Master=80/M\n");
  EXPECT_EQ(TakeNotices(), Notices{});
  std::filesystem::remove(path);
}

// A path that does not exist leaves the table empty and raises only the open notice.
TEST(LoadSettings, MissingFile) {
  auto table = std::make_unique<SettingsTable>();
  EXPECT_EQ(
      LoadSettings("/nonexistent/kelvaron/sndvol.txt", *table, TestNotices()),
      -1);
  EXPECT_EQ(TakeNotices(), Notices{"fopen error"});
  EXPECT_EQ(Dump(*table), "");
}

// Only a regular file is read: anything else gets the notice of a file that
// cannot be opened, at once, since a FIFO with no writer, a device or a pipe
// that never ends would hold the run for ever.
TEST(LoadSettings, OnlyARegularFileIsRead) {
  // The FIFO is created with no writer, so opening it for reading would wait.
  const std::string fifo = TestFilePath("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fds[2];
  // Both ends stay open through all the cases, so the read end never sees the end of its data.
  ASSERT_EQ(pipe(fds), 0);  // a writer that never ends, as `<(command)` is
  // The pipe's read end, named as a path through /dev/fd.
  const std::string pipe_path = "/dev/fd/" + std::to_string(fds[0]);
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"a FIFO without a writer", fifo},
      {"a pipe whose writer stays", pipe_path},
      {"an endless device", "/dev/zero"},
      {"a directory", testing::TempDir()},
  };
  // Every kind of path must fail the same way: -1, the open notice, and an empty table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = std::make_unique<SettingsTable>();
    EXPECT_EQ(LoadSettings(c.path.c_str(), *table, TestNotices()), -1);
    EXPECT_EQ(TakeNotices(), Notices{"fopen error"});
    EXPECT_EQ(Dump(*table), "");
  }
  // The pipe is closed only after the cases, so its writer stays for as long as the case runs.
  close(fds[0]);
  close(fds[1]);
  std::remove(fifo.c_str());
}

// A file is read up to MAX_SETTINGS_BYTES: what comes before the bound is
// used as ever; a file that goes on past it is not correct.
TEST(LoadSettings, ReadsUpToTheBound) {
  // Writes a file of exactly `size` bytes: one stored entry, then filler that raises no notice.
  const std::string path = TestFilePath("long.txt");
  // An entry, then entries in sections past the table (passed over without
  // a notice) up to `size` bytes.
  const auto write = [&](std::size_t size) {
    // "[a]" heads section 0, and the eight lone "[" lines head sections 1 to 8. Section 8 is past
    // the table, so every filler entry after it is passed over without a notice. This prefix is 32
    // bytes long.
    std::string text = "[a]\nMaster\n80,M\n[\n[\n[\n[\n[\n[\n[\n[\n";
    while (size - text.size() >= 8) text += "N\n1\n";
    text += "N" + std::string(size - text.size() - 4, 'x') + "\n1\n";
    ASSERT_EQ(text.size(), size);
    std::ofstream(path, std::ios::binary) << text;
  };
  // A file of exactly the bound loads cleanly.
  write(MAX_SETTINGS_BYTES);
  auto table = std::make_unique<SettingsTable>();
  EXPECT_EQ(LoadSettings(path.c_str(), *table, TestNotices()), 0);
  EXPECT_EQ(TakeNotices(), Notices{});
  EXPECT_EQ(Dump(*table), "0:Master=80/M\n");

  // One byte more gives -1 and the notice, but the entry before the bound is still stored.
  write(MAX_SETTINGS_BYTES + 1);
  table = std::make_unique<SettingsTable>();
  EXPECT_EQ(LoadSettings(path.c_str(), *table, TestNotices()), -1);
  EXPECT_EQ(TakeNotices(), kNotCorrect);
  EXPECT_EQ(Dump(*table), "0:Master=80/M\n");
  std::remove(path.c_str());
}

// A file that starts with a UTF-16 byte-order mark is read as its text: the
// same table as from the UTF-8 file.
TEST(LoadSettings, ReadsUtf16) {
  // "[a]\r\nSpëakers\r\n1000,M\r\nHead" U+1F600 "\r\n5\r\n", as UTF-16 code
  // units.
  const std::vector<unsigned> units = {
      '[', 'a',  ']',  '\r',   '\n',   'S',  'p',  0xEB, 'a',  'k',  'e',  'r',
      's', '\r', '\n', '1',    '0',    '0',  '0',  ',',  'M',  '\r', '\n', 'H',
      'e', 'a',  'd',  0xD83D, 0xDE00, '\r', '\n', '5',  '\r', '\n'};
  // The same names and levels, written as UTF-8 bytes in the expected dump.
  const std::string dump =
      "0:Sp\xC3\xAB"
      "akers=1000/M\n0:Head\xF0\x9F\x98\x80=5/-\n";
  const std::string path = TestFilePath("utf16.txt");
  // The same text is tried in both byte orders and must give the same table.
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big endian" : "little endian");
    // The byte-order mark, with its two bytes in the order of the units that follow.
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const unsigned unit : units) {
      // Each 16-bit unit is split into its high and low bytes. For example, unit 0xEB gives 0x00
      // and 0xEB, written as EB 00 in little-endian order.
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes += big ? std::string{high, low} : std::string{low, high};
    }
    std::ofstream(path, std::ios::binary) << bytes;
    auto table = std::make_unique<SettingsTable>();
    EXPECT_EQ(LoadSettings(path.c_str(), *table, TestNotices()), 0);
    EXPECT_EQ(TakeNotices(), Notices{});
    EXPECT_EQ(Dump(*table), dump);
  }
  std::remove(path.c_str());
}

// Leading blanks and a sign are taken, reading stops at the first non-digit, and text with no
// number gives 0.
TEST(LevelOf, ConvertsLikeStrtol) {
  const struct {
    const char* text;
    std::int32_t level;
  } cases[] = {
      {"800", 800}, {"80 ", 80}, {"  42", 42}, {"+7", 7},  {"-5", -5},
      {"12ab", 12}, {"abc", 0},  {"", 0},      {"[b]", 0}, {"9999999", 9999999},
  };
  for (const auto& c : cases) {
    LineEntry entry{};
    std::snprintf(entry.level, sizeof entry.level, "%s", c.text);
    EXPECT_EQ(LevelOf(entry), c.level) << c.text;
  }
  // A negative level comes back as a signed 32-bit value; -1 has every bit set.
  LineEntry negative{};
  std::snprintf(negative.level, sizeof negative.level, "-1");
  EXPECT_EQ(static_cast<std::uint32_t>(LevelOf(negative)), 0xFFFFFFFFu);
}

// What the observer is told, in order, with the notices where they come:
// every piece read, by its line number, and what became of each entry.
TEST(LoadSettings, TellsTheObserverWhatItReads) {
  // Records every observer call as one text line. Before each event it adds any notices raised so
  // far, so a notice shows where it was raised.
  class Recorder : public LoadObserver {
   public:
    void Header(int line, const char* text, int section) override {
      Add(std::to_string(line) + " header " + std::to_string(section) + " " +
          text);
    }
    void Entry(const LoadedEntry& e) override {
      // Indexed by the fate's value, so the order must follow the members of EntryFate.
      static const char* const kFates[] = {"stored", "past sections",
                                           "name too long", "section full",
                                           "level too long"};
      Add(std::to_string(e.name_line) + "+" + std::to_string(e.value_line) +
          " " + kFates[static_cast<int>(e.fate)] + " " +
          std::to_string(e.section) + "/" + std::to_string(e.index) + " " +
          e.name_text + e.value_text);
    }
    void MissingValue(int line, const char* name_text) override {
      Add(std::to_string(line) + " missing value " + name_text);
    }
    void Add(const std::string& event) {
      for (const std::string& notice : TakeNotices()) events += notice + "\n";
      events += event;
    }
    std::string events;
  } recorder;

  std::string file = "first\nA\r\n1,M\n";
  // MAX_ENTRIES more B entries: all but the last fit, and the last finds its section full.
  for (int k = 0; k < MAX_ENTRIES; ++k) file += "B\n2\n";
  // C also finds section 0 full, "[x]" heads section 1, and D's level is too long. The
  // 64-character name is passed over, "[2]" to "[8]" head sections 2 to 8, and E falls in section
  // 8, past the table. F ends the text with no value line.
  file += "C\n3\n[x]\nD\n12345678\n" + std::string(64, 'n') +
          "\n4\n[2]\n[3]\n[4]\n[5]\n[6]\n[7]\n[8]\nE\n5\nF\n";
  auto table = std::make_unique<SettingsTable>();
  MemoryBytes bytes(file.data(), file.size());
  EXPECT_EQ(LoadSettingsFrom(bytes, *table, TestNotices(), &recorder), -1);
  // An empty event only flushes the last notice into the record.
  recorder.Add("");

  std::string want = "1 header 0 first\n2+3 stored 0/0 A\n1,M\n";
  for (int k = 0; k < MAX_ENTRIES - 1; ++k) {
    want += std::to_string(4 + 2 * k) + "+" + std::to_string(5 + 2 * k) +
            " stored 0/" + std::to_string(k + 1) + " B\n2\n";
  }
  // Only the first entry left out brings a notice. C and D are also left out but add none, and the
  // missing value brings the second notice.
  want +=
      "66+67 section full 0/-1 B\n2\nfile is not correct\n"
      "68+69 section full 0/-1 C\n3\n"
      "70 header 1 [x]\n"
      "71+72 level too long 1/-1 D\n12345678\n"
      "73+74 name too long 1/-1 " +
      std::string(64, 'n') + "\n4\n";
  for (int s = 2; s <= 8; ++s) {
    want += std::to_string(73 + s) + " header " + std::to_string(s) + " [" +
            std::to_string(s) + "]\n";
  }
  // Being past the table leaves E's index at -1 and raises no notice.
  want +=
      "82+83 past sections 8/-1 E\n5\n"
      "84 missing value F\nfile is not correct\n";
  EXPECT_EQ(recorder.events, want);
}

}  // namespace
