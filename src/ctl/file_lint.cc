#include "ctl/file_lint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ctl/quoted_name.h"
#include "mixer/level_scale.h"
#include "settings/entry_meaning.h"
#include "settings/settings_file.h"

namespace {

// The UTF-8 byte-order mark.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// The shortest a device's name can be when the device has cut it from a
// longer one: it cuts to at most NAME_SIZE - 1 bytes, at a character
// boundary, and a UTF-8 character takes at most 4.
constexpr std::size_t SHORTEST_CUT_NAME = NAME_SIZE - 4;

// A piece of text read from the file without its line end.
std::string Chomp(const char* text) {
  std::string s = text;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// A level text made of an optional sign and decimal digits, and nothing
// else.
bool WhollyANumber(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void FileLint::Header(int line, const char* text, int section) {
  Event(line);
  if (section == 0 && !told_lone_carriage_returns_ &&
      std::strchr(text, '\r') != nullptr) {
    // A CR LF is read as one line end, so a CR here ends no line: the
    // file's lines end in CR alone (as old Mac programs wrote them), and
    // the whole file is one header line.
    findings_.Warn(line,
                   "the lines end in a carriage return (CR) alone, which is "
                   "no line end: the whole file is read as this one header "
                   "line, and holds no entry; save it with line ends LF or "
                   "CR LF");
    told_lone_carriage_returns_ = true;
  }
  if (section == 0) {
    // A UTF-8 byte-order mark (Notepad writes one) is part of the first
    // line, which is a header whatever it holds: it changes nothing.
    std::string first = Chomp(text);
    if (first.rfind(kByteOrderMark, 0) == 0) {
      first.erase(0, std::strlen(kByteOrderMark));
    }
    if (first.empty() || first[0] != '[') stray_first_line_ = first;
  } else if (stray_first_line_ && line == 2) {
    findings_.Warn(1,
                   FirstLineIsNoHeader() +
                       ": the header on line 2 starts the second section, so "
                       "each section goes to the destination after the one it "
                       "seems to be for");
    stray_first_line_.reset();
  }
}

void FileLint::Entry(const LoadedEntry& e) {
  ReadAName();
  line_starts_.push_back(e.name_line);
  line_starts_.push_back(e.value_line);
  // A notice that follows is about the level text, or else the entry.
  load_line_ = e.fate == EntryFate::kLevelTooLong ? e.value_line : e.name_line;
  ReportControlBytes(e.name_line, e.name_column, e.name_text, e.name_length,
                     ReadName(e));
  ReportControlBytes(e.value_line, e.value_column, e.value_text, e.value_length,
                     ReadValue(e));
  if (Chomp(e.name_text).empty()) {
    findings_.Warn(
        e.name_line,
        "a blank line is read as a line name, and the line after it as "
        "its level");
  }
  switch (e.fate) {
    case EntryFate::kStored:
      stored_[{e.section, e.index}] = {e.name_line, e.value_line,
                                       Chomp(e.value_text)};
      break;
    case EntryFate::kPastSections:
      findings_.Warn(e.name_line, "this entry is in section " +
                                      std::to_string(e.section + 1) +
                                      ", past the " +
                                      std::to_string(MAX_SECTIONS) +
                                      " a file may have: it is passed over");
      break;
    case EntryFate::kNameTooLong:
      findings_.Warn(e.name_line,
                     "the name is longer than " +
                         std::to_string(NAME_SIZE - 1) +
                         " bytes, which no line's name is: the entry "
                         "is passed over" +
                         TooLongFor(e.section, Chomp(e.name_text)));
      break;
    case EntryFate::kSectionFull:
      findings_.Warn(e.name_line,
                     "the section already holds " +
                         std::to_string(MAX_ENTRIES) +
                         " entries, as many as it may: this one is left "
                         "out");
      break;
    case EntryFate::kLevelTooLong:
      findings_.Warn(
          e.value_line,
          "the level text " +
              Quoted(Chomp(e.value_text)
                         .substr(0, std::strcspn(e.value_text, ",\n"))) +
              " is longer than " + std::to_string(LEVEL_SIZE - 1) +
              " characters: the entry is left out");
      break;
  }
}

void FileLint::NotOpened(const std::string& why) {
  opened_ = false;
  findings_.Warn(0, "cannot be opened: " + why);
}

void FileLint::PastBound(int line) {
  findings_.WarnAnyway(
      line, "the file goes on past " + std::to_string(MAX_SETTINGS_BYTES) +
                " bytes, far more than a settings file holds: a run reads "
                "no further, and leaves out what this line holds there");
}

void FileLint::ReadAsUtf16(bool big_endian) {
  findings_.Add(0, std::string("note: the file is UTF-16 (") +
                       (big_endian ? "big" : "little") +
                       " endian, with a byte-order mark): it is read as that "
                       "text, in UTF-8");
}

void FileLint::Utf16WithoutMark(bool big_endian) {
  findings_.WarnAnyway(
      0, std::string("the file is UTF-16 text (") +
             (big_endian ? "big" : "little") +
             " endian) without a byte-order mark: a NUL byte beside each "
             "character ends every name a run reads, so no entry names a "
             "line; save it as UTF-8 (or as UTF-16 with a byte-order mark, "
             "which Notepad's \"UTF-16 LE\" writes)");
}

void FileLint::NotUtf8(int line, int column, int value) {
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", value);
  findings_.WarnAnyway(
      line, "column " + std::to_string(column) + " holds the byte " + code +
                ", which is not UTF-8: names are matched byte for "
                "byte with the device's UTF-8 names, so save the "
                "file as UTF-8");
}

void FileLint::MissingValue(int line, const char* name_text) {
  ReadAName();
  Event(line);
  findings_.Warn(line, "the file ends after the name line " +
                           Quoted(Chomp(name_text)) + ", with no level line");
}

// A name line was read: a first line that is no header shifts the pairs.
void FileLint::ReadAName() {
  read_a_name_ = true;
  if (stray_first_line_) {
    findings_.Warn(1, FirstLineIsNoHeader() +
                          ": the lines after it pair up shifted by one");
    stray_first_line_.reset();
  }
}

// A NUL byte or another control character (a tab aside) in a piece of a
// name or value line, once per piece: a NUL ends what a run reads of the
// line, and the others are read as they are, though an editor hides them.
void FileLint::ReportControlBytes(int line, int column, const char* text,
                                  std::size_t length,
                                  const std::string& read_as) {
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte >= 0x20 && byte != 0x7F) || byte == '\t' ||
        (byte == '\n' && i + 1 == length)) {
      continue;
    }
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", byte);
    findings_.Warn(
        line, "column " + std::to_string(column + static_cast<int>(i)) +
                  " holds " +
                  (byte == 0 ? std::string("a NUL byte")
                             : "the control character " + std::string(code)) +
                  ": a run reads " + read_as);
    return;
  }
}

// What a run takes from an entry's name line and value line.
std::string FileLint::ReadName(const LoadedEntry& e) const {
  if (e.fate == EntryFate::kStored) {
    return "the name as " +
           Quoted(table_.sections[e.section].entries[e.index].name);
  }
  return "no entry from it (see the entry's warning)";
}
std::string FileLint::ReadValue(const LoadedEntry& e) const {
  if (e.fate != EntryFate::kStored) {
    return "no entry from it (see the entry's warning)";
  }
  const LineEntry& entry = table_.sections[e.section].entries[e.index];
  const char* mark = entry.mode == MODE_MUTE             ? "\"M\""
                     : entry.mode == MODE_SELECT         ? "\"S\""
                     : entry.mode == MODE_COMMUNICATIONS ? "\"C\""
                                                         : "no mark";
  return "the level as " + Quoted(entry.level) + " and " + mark;
}

std::string FileLint::FirstLineIsNoHeader() const {
  return "the first line is always read as a section header, and " +
         Quoted(*stray_first_line_) + " is not one";
}

// For a name longer than any line's: where it sends a program to a
// device, that the route does not fit; else what CutName says.
std::string FileLint::TooLongFor(int section, const std::string& name) const {
  const EntryMeaning meaning = MeaningOf(name, section == programs_section_);
  if (meaning.device.empty()) return CutName(section, name);
  return "; it would send " + Quoted(std::string(meaning.line)) + " to " +
         Quoted(std::string(meaning.device)) +
         ", but a name line holds at most " + std::to_string(NAME_SIZE - 1) +
         " bytes, the program and the device together";
}

// For a name longer than any line's: the line whose name the device cut
// from it, as "; ..." (empty where the section has no destination).
std::string FileLint::CutName(int section, const std::string& name) const {
  const DestinationState* dest = DestinationIn(device_, section);
  if (dest == nullptr) return "";
  for (const std::string& line : LineNames(*dest)) {
    if (line.size() >= SHORTEST_CUT_NAME &&
        name.compare(0, line.size(), line) == 0) {
      return "; the device reports it cut short, as " + Quoted(line) +
             ", the name to write";
    }
  }
  return "; no line of destination " + std::to_string(section) + " " +
         Quoted(dest->line.name) + " has it cut short as its name";
}

void FileLint::Event(int line) {
  load_line_ = line;
  line_starts_.push_back(line);
}

// A line the loader read in several pieces starts more than one of them.
void FileLint::ReportLongLines() {
  std::sort(line_starts_.begin(), line_starts_.end());
  for (std::size_t i = 1; i < line_starts_.size(); ++i) {
    if (line_starts_[i] == line_starts_[i - 1] &&
        (i < 2 || line_starts_[i - 2] != line_starts_[i])) {
      findings_.Warn(line_starts_[i],
                     "the line is longer than " +
                         std::to_string(LINE_BUFFER_SIZE - 1) +
                         " characters: it is read as several lines");
    }
  }
}

// The level and mark of every entry in the table.
void FileLint::ReportValues() {
  for (const auto& [key, stored] : stored_) {
    const LineEntry& entry = table_.sections[key.first].entries[key.second];
    const int line = stored.value_line;
    const std::string level_text = entry.level;
    const std::int32_t level = LevelOf(entry);
    if (stored.value_text.empty()) {
      findings_.Warn(line, "a blank line is read as a level: 0");
    } else if (!WhollyANumber(level_text)) {
      findings_.Warn(line, "the level " + Quoted(level_text) +
                               " is not wholly a number: it is read as " +
                               std::to_string(level));
    }
    if (level < 0) {
      findings_.Warn(line,
                     "the level " + std::to_string(level) +
                         " is negative: it is written as " +
                         std::to_string(static_cast<std::uint32_t>(level)) +
                         ", which the device refuses");
    } else if (static_cast<std::uint32_t>(level) > MAX_LEVEL) {
      findings_.Warn(line, "the level " + std::to_string(level) + " is above " +
                               std::to_string(MAX_LEVEL) +
                               ", which the device refuses");
    }
    const std::size_t comma = stored.value_text.find(',');
    if (comma != std::string::npos) {
      ReportMark(line, stored.value_text.substr(comma + 1), entry.mode,
                 entry.held, key.first);
    }
    if (entry.held) {
      findings_.Add(line,
                    "held: marked to be kept (this version's watch applies it "
                    "as any entry, without putting it back)");
    }
  }
}

// A mark other than "M" or "S", or "C" where it does nothing. A held entry's
// "H" (after the mark, or alone) is read apart from the mark.
void FileLint::ReportMark(int line, const std::string& text, LineMode mode,
                          bool held, int section) {
  std::string mark = text;
  if (held && !mark.empty() && mark.back() == 'H') mark.pop_back();
  if (held && mark.empty()) return;
  // Whether the destination has a communications list, where that is
  // known: "C" does nothing without one.
  const DestinationState* dest = DestinationIn(device_, section);
  const bool calls = dest != nullptr && dest->communications_list.present;
  const bool no_calls = dest != nullptr && !calls;
  if (mark == "M" || mark == "S" || (mark == "C" && !no_calls)) return;
  if (mark == "C") {
    findings_.Warn(
        line,
        "the mark \"C\" (the default communications device) has no "
        "effect on this mixer: the entry is applied as one without a mark");
    return;
  }
  const char* read_as = mode == MODE_MUTE                          ? "\"M\""
                        : mode == MODE_SELECT                      ? "\"S\""
                        : mode == MODE_COMMUNICATIONS && !no_calls ? "\"C\""
                                                                   : "no mark";
  findings_.Warn(line,
                 "the mark " + Quoted(text) + " is not exactly " +
                     (calls ? "\"M\", \"S\" or \"C\"" : "\"M\" or \"S\"") +
                     ": it is read as " + read_as + (held ? ", held" : ""));
}

void FileLint::FileLoaded() {
  ReportLongLines();
  ReportValues();
}

void FileLint::Notice(const char* text) { findings_.Notice(load_line_, text); }
