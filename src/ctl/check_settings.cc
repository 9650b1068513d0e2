#include "ctl/check_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ctl/device_state.h"
#include "ctl/dry_run_mixer.h"
#include "ctl/nearest_names.h"
#include "ctl/quoted_name.h"
#include "ctl/run_review.h"
#include "ctl/stream_review.h"
#include "mixer/apply_settings.h"
#include "mixer/level_scale.h"
#include "settings/entry_meaning.h"
#include "settings/load_settings.h"
#include "settings/settings_file.h"

namespace {

// How many warnings a report shows at most.
constexpr int SHOWN_WARNINGS = 1000;

// How many of the device's names an entry that matches none is shown.
constexpr std::size_t NEAREST_COUNT = 3;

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

// The names of a destination's lines, in the order a run looks at them.
std::vector<std::string> LineNames(const DestinationState& dest) {
  std::vector<std::string> names = {dest.line.name};
  for (const LineState& source : dest.sources) names.push_back(source.name);
  return names;
}

class Checker : public LoadObserver,
                public WalkObserver,
                public NoticeReporter {
 public:
  Checker(MixerApi& mixer, const char* path, const CheckedMixer& checked)
      : mixer_(mixer), path_(path), checked_(checked), dry_run_(mixer) {}

  CheckReport Run() {
    std::string error;
    device_read_ = ReadDeviceState(mixer_, device_, error);
    if (!device_read_) Warn(0, "the device cannot be read: " + error);

    auto table = std::make_unique<SettingsTable>();
    table_ = table.get();
    LoadSettings(path_.c_str(), *table, *this, this);
    const bool opened = opened_;
    loading_ = false;
    ReportLongLines();
    ReportValues();

    ApplySettings(dry_run_, *table, *this, this);
    if (current_) {
      // The walk stopped while it looked for the entry's line.
      const int line = stored_[*current_].name_line;
      Warn(line, "the run stops while it looks for this entry's line");
      TellEntryNotices(line);
      current_.reset();
    }
    ReportEntriesNotBegun();
    const RunReview review(device_read_ ? &device_ : nullptr, dry_run_.writes(),
                           applied_);
    for (std::size_t k = 0; k < applied_.size(); ++k) {
      items_[applied_items_[k]].text =
          Quoted(applied_[k].name) + ": " + review.Changes(applied_[k]);
    }
    for (const Finding& finding : review.SelectionFights()) {
      Warn(finding.line, finding.text);
    }
    ReportSharedNames();
    if (opened && !read_a_name_) Warn(0, "the file holds no entry");
    return Report(WithStreams(review.NetEffect()));
  }

  // LoadObserver
  void Header(int line, const char* text, int section) override {
    Event(line);
    if (section == 0) {
      // A UTF-8 byte-order mark (Notepad writes one) is part of the first
      // line, which is a header whatever it holds: it changes nothing.
      std::string first = Chomp(text);
      if (first.rfind(kByteOrderMark, 0) == 0) {
        first.erase(0, std::strlen(kByteOrderMark));
      }
      if (first.empty() || first[0] != '[') stray_first_line_ = first;
    } else if (stray_first_line_ && line == 2) {
      Warn(1, FirstLineIsNoHeader() +
                  ": the header on line 2 starts the second section, so "
                  "each section goes to the destination after the one it "
                  "seems to be for");
      stray_first_line_.reset();
    }
  }

  void Entry(const LoadedEntry& e) override {
    ReadAName();
    line_starts_.push_back(e.name_line);
    line_starts_.push_back(e.value_line);
    // A notice that follows is about the level text, or else the entry.
    load_line_ =
        e.fate == EntryFate::kLevelTooLong ? e.value_line : e.name_line;
    ReportControlBytes(e.name_line, e.name_column, e.name_text, e.name_length,
                       ReadName(e));
    ReportControlBytes(e.value_line, e.value_column, e.value_text,
                       e.value_length, ReadValue(e));
    if (Chomp(e.name_text).empty()) {
      Warn(e.name_line,
           "a blank line is read as a line name, and the line after it as "
           "its level");
    }
    switch (e.fate) {
      case EntryFate::kStored:
        stored_[{e.section, e.index}] = {e.name_line, e.value_line,
                                         Chomp(e.value_text)};
        break;
      case EntryFate::kPastSections:
        Warn(e.name_line, "this entry is in section " +
                              std::to_string(e.section + 1) + ", past the " +
                              std::to_string(MAX_SECTIONS) +
                              " a file may have: it is passed over");
        break;
      case EntryFate::kNameTooLong:
        Warn(e.name_line, "the name is longer than " +
                              std::to_string(NAME_SIZE - 1) +
                              " bytes, which no line's name is: the entry "
                              "is passed over" +
                              TooLongFor(e.section, Chomp(e.name_text)));
        break;
      case EntryFate::kSectionFull:
        Warn(e.name_line, "the section already holds " +
                              std::to_string(MAX_ENTRIES) +
                              " entries, as many as it may: this one is left "
                              "out");
        break;
      case EntryFate::kLevelTooLong:
        Warn(e.value_line,
             "the level text " +
                 Quoted(Chomp(e.value_text)
                            .substr(0, std::strcspn(e.value_text, ",\n"))) +
                 " is longer than " + std::to_string(LEVEL_SIZE - 1) +
                 " characters: the entry is left out");
        break;
    }
  }

  void NotOpened(const std::string& why) override {
    opened_ = false;
    Warn(0, "cannot be opened: " + why);
  }

  void PastBound(int line) override {
    WarnAnyway(line,
               "the file goes on past " + std::to_string(MAX_SETTINGS_BYTES) +
                   " bytes, far more than a settings file holds: a run reads "
                   "no further, and leaves out what this line holds there");
  }

  void ReadAsUtf16(bool big_endian) override {
    AddItem(0, std::string("note: the file is UTF-16 (") +
                   (big_endian ? "big" : "little") +
                   " endian, with a byte-order mark): it is read as that "
                   "text, in UTF-8");
  }

  void NotUtf8(int line, int column, int value) override {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", value);
    WarnAnyway(line, "column " + std::to_string(column) + " holds the byte " +
                         code +
                         ", which is not UTF-8: names are matched byte for "
                         "byte with the device's UTF-8 names, so save the "
                         "file as UTF-8");
  }

  void MissingValue(int line, const char* name_text) override {
    ReadAName();
    Event(line);
    Warn(line, "the file ends after the name line " + Quoted(Chomp(name_text)) +
                   ", with no level line");
  }

  // WalkObserver
  void EntryBegins(std::uint32_t section, std::int32_t entry) override {
    current_ = {static_cast<int>(section), entry};
    matched_.reset();
    sent_to_.clear();
    entry_first_write_ = dry_run_.writes().size();
    begun_.push_back(*current_);
  }

  void EntryMatched(const MixerLine& line,
                    const EntryMeaning& meaning) override {
    matched_ = line;
    sent_to_ = std::string(meaning.device);
    matched_->szName[sizeof line.szName - 1] = '\0';
  }

  void EntryEnds() override {
    const auto key = *current_;
    const int line = stored_[key].name_line;
    const LineEntry& entry = table_->sections[key.first].entries[key.second];
    if (matched_) {
      AppliedEntry applied;
      applied.section = key.first;
      applied.line = line;
      applied.first_write = entry_first_write_;
      applied.end_write = dry_run_.writes().size();
      applied.line_id = matched_->dwLineID;
      applied.name = matched_->szName;
      applied_.push_back(applied);
      // What it changes is told once the whole run is known, since a later
      // entry may undo it.
      applied_items_.push_back(items_.size());
      AddItem(line, "");
      ReportMissingMute(line, entry);
      ReportRoute(line, key.first);
    } else {
      ReportUnmatched(line, key.first, entry);
    }
    TellEntryNotices(line);
    current_.reset();
  }

  // NoticeReporter. A notice of the loader belongs to the last line read
  // before it; one of the walk to the entry being applied, told after what
  // the entry changed; any other to the file as a whole.
  void Notice(const char* text) override {
    if (loading_) {
      TellNotice(load_line_, text);
    } else if (current_) {
      entry_notices_.emplace_back(text);
    } else {
      TellNotice(0, text);
    }
  }

 private:
  struct Item {
    int line;
    std::string text;
  };
  struct Stored {
    int name_line = 0;
    int value_line = 0;
    std::string value_text;
  };

  // A name line was read: a first line that is no header shifts the pairs.
  void ReadAName() {
    read_a_name_ = true;
    if (stray_first_line_) {
      Warn(1, FirstLineIsNoHeader() +
                  ": the lines after it pair up shifted by one");
      stray_first_line_.reset();
    }
  }

  // A NUL byte or another control character (a tab aside) in a piece of a
  // name or value line, once per piece: a NUL ends what a run reads of the
  // line, and the others are read as they are, though an editor hides them.
  void ReportControlBytes(int line, int column, const char* text,
                          std::size_t length, const std::string& read_as) {
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte >= 0x20 && byte != 0x7F) || byte == '\t' ||
          (byte == '\n' && i + 1 == length)) {
        continue;
      }
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", byte);
      Warn(line,
           "column " + std::to_string(column + static_cast<int>(i)) +
               " holds " +
               (byte == 0 ? std::string("a NUL byte")
                          : "the control character " + std::string(code)) +
               ": a run reads " + read_as);
      return;
    }
  }

  // What a run takes from an entry's name line and value line.
  std::string ReadName(const LoadedEntry& e) const {
    if (e.fate == EntryFate::kStored) {
      return "the name as " +
             Quoted(table_->sections[e.section].entries[e.index].name);
    }
    return "no entry from it (see the entry's warning)";
  }
  std::string ReadValue(const LoadedEntry& e) const {
    if (e.fate != EntryFate::kStored) {
      return "no entry from it (see the entry's warning)";
    }
    const LineEntry& entry = table_->sections[e.section].entries[e.index];
    const char* mark = entry.mode == MODE_MUTE             ? "\"M\""
                       : entry.mode == MODE_SELECT         ? "\"S\""
                       : entry.mode == MODE_COMMUNICATIONS ? "\"C\""
                                                           : "no mark";
    return "the level as " + Quoted(entry.level) + " and " + mark;
  }

  std::string FirstLineIsNoHeader() const {
    return "the first line is always read as a section header, and " +
           Quoted(*stray_first_line_) + " is not one";
  }

  // For a name longer than any line's: where it sends a program to a
  // device, that the route does not fit; else what CutName says.
  std::string TooLongFor(int section, const std::string& name) const {
    const EntryMeaning meaning =
        MeaningOf(name, section == checked_.programs_section);
    if (meaning.device.empty()) return CutName(section, name);
    return "; it would send " + Quoted(std::string(meaning.line)) + " to " +
           Quoted(std::string(meaning.device)) +
           ", but a name line holds at most " + std::to_string(NAME_SIZE - 1) +
           " bytes, the program and the device together";
  }

  // For a name longer than any line's: the line whose name the device cut
  // from it, as "; ..." (empty where the section has no destination).
  std::string CutName(int section, const std::string& name) const {
    const DestinationState* dest = Destination(section);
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

  void Event(int line) {
    load_line_ = line;
    line_starts_.push_back(line);
  }

  void AddItem(int line, const std::string& text) {
    items_.push_back({line, text});
  }
  void Warn(int line, const std::string& text) {
    ++warnings_;
    // A file of thousands of faulty lines (one that is no settings file)
    // would otherwise make a report of as many; the count stays whole.
    if (warnings_ - shown_anyway_ > SHOWN_WARNINGS) return;
    AddItem(line, "warning: " + text);
  }
  // A warning about the file as a whole, shown however many came before.
  void WarnAnyway(int line, const std::string& text) {
    ++warnings_;
    ++shown_anyway_;
    AddItem(line, "warning: " + text);
  }
  void TellNotice(int line, const std::string& text) {
    AddItem(line, "notice: " + text);
    ++notices_;
  }

  // The notices the current entry's writes gave, told at `line`.
  void TellEntryNotices(int line) {
    for (const std::string& text : entry_notices_) TellNotice(line, text);
    entry_notices_.clear();
  }

  // A line the loader read in several pieces starts more than one of them.
  void ReportLongLines() {
    std::sort(line_starts_.begin(), line_starts_.end());
    for (std::size_t i = 1; i < line_starts_.size(); ++i) {
      if (line_starts_[i] == line_starts_[i - 1] &&
          (i < 2 || line_starts_[i - 2] != line_starts_[i])) {
        Warn(line_starts_[i], "the line is longer than " +
                                  std::to_string(LINE_BUFFER_SIZE - 1) +
                                  " characters: it is read as several lines");
      }
    }
  }

  // The level and mark of every entry in the table.
  void ReportValues() {
    for (const auto& [key, stored] : stored_) {
      const LineEntry& entry = table_->sections[key.first].entries[key.second];
      const int line = stored.value_line;
      const std::string level_text = entry.level;
      const std::int32_t level = LevelOf(entry);
      if (stored.value_text.empty()) {
        Warn(line, "a blank line is read as a level: 0");
      } else if (!WhollyANumber(level_text)) {
        Warn(line, "the level " + Quoted(level_text) +
                       " is not wholly a number: it is read as " +
                       std::to_string(level));
      }
      if (level < 0) {
        Warn(line, "the level " + std::to_string(level) +
                       " is negative: it is written as " +
                       std::to_string(static_cast<std::uint32_t>(level)) +
                       ", which the device refuses");
      } else if (static_cast<std::uint32_t>(level) > MAX_LEVEL) {
        Warn(line, "the level " + std::to_string(level) + " is above " +
                       std::to_string(MAX_LEVEL) +
                       ", which the device refuses");
      }
      const std::size_t comma = stored.value_text.find(',');
      if (comma != std::string::npos) {
        ReportMark(line, stored.value_text.substr(comma + 1), entry.mode,
                   key.first);
      }
    }
  }

  // A mark other than "M" or "S", or "C" where it does nothing.
  void ReportMark(int line, const std::string& mark, LineMode mode,
                  int section) {
    // Whether the destination has a communications list, where that is
    // known: "C" does nothing without one.
    const DestinationState* dest = Destination(section);
    const bool calls = dest != nullptr && dest->communications_list.present;
    const bool no_calls = dest != nullptr && !calls;
    if (mark == "M" || mark == "S" || (mark == "C" && !no_calls)) return;
    if (mark == "C") {
      Warn(line,
           "the mark \"C\" (the default communications device) has no "
           "effect on this mixer: the entry is applied as one without a mark");
      return;
    }
    const char* read_as = mode == MODE_MUTE     ? "\"M\""
                          : mode == MODE_SELECT ? "\"S\""
                          : mode == MODE_COMMUNICATIONS && !no_calls
                              ? "\"C\""
                              : "no mark";
    Warn(line, "the mark " + Quoted(mark) + " is not exactly " +
                   (calls ? "\"M\", \"S\" or \"C\"" : "\"M\" or \"S\"") +
                   ": it is read as " + read_as);
  }

  const DestinationState* Destination(int section) const {
    if (!device_read_ ||
        static_cast<std::size_t>(section) >= device_.destinations.size()) {
      return nullptr;
    }
    return &device_.destinations[static_cast<std::size_t>(section)];
  }

  void ReportMissingMute(int line, const LineEntry& entry) {
    if (entry.mode == MODE_MUTE && !HasMute(*matched_)) {
      Warn(line, Quoted(matched_->szName) +
                     " has no mute control: the mark \"M\" does nothing");
    }
  }

  // An entry applied as "LINE > DEVICE": a device that is not present now
  // (a note, or a warning where a present one nearly has its name), a
  // system that cannot send programs anywhere (told once). The walk sends
  // no other line than a program.
  void ReportRoute(int line, int section) {
    if (sent_to_.empty()) return;
    const std::string& target = sent_to_;
    const LineState* program = LineOf(section, matched_->dwLineID);
    const DestinationState* playback = Destination(0);
    if (program == nullptr || playback == nullptr) return;  // unknown
    if (!program->route.present) {
      if (!told_no_routes_) {
        Warn(line,
             "this system cannot send programs to a device: a run gives " +
                 Quoted(matched_->szName) +
                 " this entry's level and mark where it plays, and so for "
                 "every entry \"PROGRAM > DEVICE\"");
        told_no_routes_ = true;
      }
      return;
    }
    std::vector<std::string> devices;
    for (const LineState& device : playback->sources) {
      if (device.name == target) return;
      devices.push_back(device.name);
    }
    for (const std::string& present : NearestNames(target, devices, 1)) {
      if (NearlySpells(target, present)) {
        Warn(line, Quoted(target) + ": no device of that name; did you mean " +
                       Quoted(present) + "?");
        return;
      }
    }
    AddItem(line, "note: " + Quoted(target) + ": not present now: a run " +
                      "leaves " + Quoted(matched_->szName) +
                      " where it plays, watch sends it there when the "
                      "device arrives");
  }

  // The state of line `line_id` of destination `section`, or nullptr.
  const LineState* LineOf(int section, std::uint32_t line_id) const {
    const DestinationState* dest = Destination(section);
    if (dest == nullptr) return nullptr;
    if (dest->line.line_id == line_id) return &dest->line;
    for (const LineState& source : dest->sources) {
      if (source.line_id == line_id) return &source;
    }
    return nullptr;
  }

  bool HasMute(const MixerLine& line) const {
    const DestinationState* dest = Destination(current_->first);
    if (dest == nullptr) return true;  // unknown: nothing to say
    if (dest->line.line_id == line.dwLineID) return dest->line.mute.present;
    for (const LineState& source : dest->sources) {
      if (source.line_id == line.dwLineID) return source.mute.present;
    }
    return true;
  }

  void ReportUnmatched(int line, int section, const LineEntry& entry) {
    const DestinationState* dest = Destination(section);
    if (checked_.sources_come_and_go && dest != nullptr) {
      // A program sent to a device is the program, for whether it plays.
      ReportAbsent(
          line, section,
          std::string(MeaningOf(entry.name, EntryDestinationOf(*dest)).line),
          *dest);
      return;
    }
    std::string text = Quoted(entry.name) + " matches no line of destination " +
                       std::to_string(section);
    if (dest != nullptr) {
      text += " " + Quoted(dest->line.name);
      std::string nearest;
      for (const std::string& name :
           NearestNames(entry.name, LineNames(*dest), NEAREST_COUNT)) {
        if (!nearest.empty()) nearest += ", ";
        nearest += Quoted(name);
      }
      text += ": it is passed over; nearest: " + nearest;
    } else {
      text += ": it is passed over";
    }
    Warn(line, text);
  }

  // A name that no device or program present now has. One that a present
  // one nearly has is most likely a slip of the pen, and is never applied:
  // a warning. Any other may name one that is plugged in or starts to play
  // later: a note, which leaves the file clean.
  void ReportAbsent(int line, int section, const std::string& name,
                    const DestinationState& dest) {
    const char* kind =
        section == checked_.programs_section ? "program" : "device";
    for (const std::string& present : NearestNames(name, LineNames(dest), 1)) {
      if (NearlySpells(name, present)) {
        Warn(line, Quoted(name) + ": no " + kind +
                       " of that name; did you mean " + Quoted(present) + "?");
        return;
      }
    }
    AddItem(line, "note: " + Quoted(name) +
                      ": not present now: a run sets it if it is there, "
                      "watch when it arrives");
  }

  void ReportEntriesNotBegun() {
    for (const auto& [key, stored] : stored_) {
      if (std::find(begun_.begin(), begun_.end(), key) != begun_.end()) {
        continue;
      }
      if (device_read_ &&
          static_cast<std::size_t>(key.first) >= device_.destinations.size()) {
        Warn(stored.name_line, "section " + std::to_string(key.first) +
                                   " has no destination: the device has " +
                                   std::to_string(device_.destinations.size()) +
                                   "; the entry is passed over");
      } else {
        Warn(stored.name_line, "the run ends before it comes to this entry");
      }
    }
  }

  // An entry whose name several lines of its destination share sets the
  // first of them. A destination line that stands for one of its sources is
  // that source's device, and counts once with it.
  void ReportSharedNames() {
    for (const auto& [key, stored] : stored_) {
      const DestinationState* dest = Destination(key.first);
      if (dest == nullptr) continue;
      const std::string name =
          table_->sections[key.first].entries[key.second].name;
      // Each device by the source it is; the destination's own line, where
      // it stands for none, as -1.
      std::vector<std::ptrdiff_t> devices;
      const auto count = [&](const LineState& line, std::ptrdiff_t device) {
        if (line.name != name) return;
        if (std::find(devices.begin(), devices.end(), device) ==
            devices.end()) {
          devices.push_back(device);
        }
      };
      count(dest->line, dest->line_stands_for);
      for (std::size_t s = 0; s < dest->sources.size(); ++s) {
        count(dest->sources[s], static_cast<std::ptrdiff_t>(s));
      }
      if (devices.size() < 2) continue;
      Warn(stored.name_line,
           std::to_string(devices.size()) + " lines of destination " +
               std::to_string(key.first) + " " + Quoted(dest->line.name) +
               " are named " + Quoted(name) +
               ": a run sets only the first of them");
    }
  }

  // `net_effect` with what the run does to the streams of programs whose
  // streams differ, each told at the last entry that sets its program.
  std::string WithStreams(std::string net_effect) {
    if (!device_read_) return net_effect;
    for (const StreamChange& change :
         StreamChanges(device_, dry_run_.writes())) {
      int line = 0;
      for (const AppliedEntry& entry : applied_) {
        if (entry.section == change.section &&
            entry.line_id == change.line_id) {
          line = entry.line;
        }
      }
      AddItem(line, change.text);
      net_effect = net_effect == "a run changes nothing"
                       ? "a run changes " + change.text
                       : net_effect + "; " + change.text;
    }
    return net_effect;
  }

  CheckReport Report(const std::string& net_effect) {
    std::stable_sort(
        items_.begin(), items_.end(),
        [](const Item& a, const Item& b) { return a.line < b.line; });
    CheckReport report;
    for (const Item& item : items_) {
      report.text += path_;
      if (item.line > 0) report.text += ":" + std::to_string(item.line);
      report.text += ": " + item.text + "\n";
    }
    if (warnings_ - shown_anyway_ > SHOWN_WARNINGS) {
      report.text +=
          path_ + ": " +
          std::to_string(warnings_ - shown_anyway_ - SHOWN_WARNINGS) +
          " more warnings are not shown\n";
    }
    report.text += path_ + ": " + net_effect + "\n";
    report.text += path_ + ": entries: " + std::to_string(stored_.size()) +
                   ", warnings: " + std::to_string(warnings_) +
                   ", notices: " + std::to_string(notices_) + "\n";
    report.clean = warnings_ == 0 && notices_ == 0;
    return report;
  }

  MixerApi& mixer_;
  std::string path_;
  CheckedMixer checked_;
  DryRunMixer dry_run_;
  DeviceState device_;
  bool device_read_ = false;
  SettingsTable* table_ = nullptr;
  bool opened_ = true;  // the file could be opened

  bool loading_ = true;
  int load_line_ = 0;             // the line a notice of the loader is about
  std::vector<int> line_starts_;  // the line each piece read starts
  std::map<std::pair<int, int>, Stored> stored_;  // (section, index)

  std::optional<std::pair<int, int>> current_;
  std::vector<std::pair<int, int>> begun_;
  std::optional<MixerLine> matched_;
  std::string sent_to_;  // the device the matched entry sends its line to
  std::size_t entry_first_write_ = 0;
  std::vector<std::string> entry_notices_;
  std::vector<AppliedEntry> applied_;
  std::vector<std::size_t> applied_items_;  // each one's report in items_
  // The first line, less a byte-order mark, where it does not start with
  // "[", until what follows it shows what it shifts.
  std::optional<std::string> stray_first_line_;
  bool read_a_name_ = false;
  bool told_no_routes_ = false;

  std::vector<Item> items_;
  int warnings_ = 0;
  int shown_anyway_ = 0;  // warnings shown past SHOWN_WARNINGS
  int notices_ = 0;
};

}  // namespace

CheckedMixer CheckedMixerOf(const DeviceState& state) {
  CheckedMixer checked;
  checked.sources_come_and_go = SourcesComeAndGo(state);
  for (std::size_t d = 0; d < state.destinations.size(); ++d) {
    if (state.destinations[d].holds_programs) {
      checked.programs_section = static_cast<int>(d);
      break;
    }
  }
  return checked;
}

CheckReport CheckSettings(MixerApi& mixer, const char* path,
                          const CheckedMixer& checked) {
  return Checker(mixer, path, checked).Run();
}
