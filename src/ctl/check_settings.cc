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
#include "mixer/apply_settings.h"
#include "mixer/level_scale.h"
#include "mixer/mixer_codes.h"
#include "settings/load_settings.h"

namespace {

// How many of the device's names an entry that matches none is shown.
constexpr std::size_t NEAREST_COUNT = 3;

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

std::string OnOff(const std::vector<std::uint32_t>& items) {
  return !items.empty() && items[0] != 0 ? "on" : "off";
}

class Checker : public LoadObserver,
                public WalkObserver,
                public NoticeReporter {
 public:
  Checker(MixerApi& mixer, const char* path)
      : mixer_(mixer), path_(path), dry_run_(mixer) {}

  CheckReport Run() {
    std::string error;
    device_read_ = ReadDeviceState(mixer_, device_, error);
    if (!device_read_) Warn(0, "the device cannot be read: " + error);

    if (std::FILE* file = std::fopen(path_.c_str(), "rb")) {
      std::fclose(file);
    } else {
      Warn(0, "cannot be opened: " + std::string(std::strerror(errno)));
    }
    auto table = std::make_unique<SettingsTable>();
    table_ = table.get();
    LoadSettings(path_.c_str(), *table, *this, this);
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
    return Report();
  }

  // LoadObserver
  void Header(int line, const char* text, int section) override {
    Event(line);
    if (section == 0 && text[0] != '[') {
      Warn(line, "the first line is always read as a section header, and " +
                     Quoted(Chomp(text)) +
                     " is not one: the lines after it pair up shifted by one");
    }
  }

  void Entry(const LoadedEntry& e) override {
    line_starts_.push_back(e.name_line);
    line_starts_.push_back(e.value_line);
    // A notice that follows is about the level text, or else the entry.
    load_line_ =
        e.fate == EntryFate::kLevelTooLong ? e.value_line : e.name_line;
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
                              " characters, which no mixer line has: the "
                              "entry is passed over");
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

  void MissingValue(int line, const char* name_text) override {
    Event(line);
    Warn(line, "the file ends after the name line " + Quoted(Chomp(name_text)) +
                   ", with no level line");
  }

  // WalkObserver
  void EntryBegins(std::uint32_t section, std::int32_t entry) override {
    current_ = {static_cast<int>(section), entry};
    matched_.reset();
    entry_first_write_ = dry_run_.writes().size();
    begun_.push_back(*current_);
  }

  void EntryMatched(const MixerLine& line) override {
    matched_ = line;
    matched_->szName[sizeof line.szName - 1] = '\0';
  }

  void EntryEnds() override {
    const auto key = *current_;
    const int line = stored_[key].name_line;
    const LineEntry& entry = table_->sections[key.first].entries[key.second];
    if (matched_) {
      ReportMatched(line, entry);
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

  void Event(int line) {
    load_line_ = line;
    line_starts_.push_back(line);
  }

  void AddItem(int line, const std::string& text) {
    items_.push_back({line, text});
  }
  void Warn(int line, const std::string& text) {
    AddItem(line, "warning: " + text);
    ++warnings_;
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
        const std::string mark = stored.value_text.substr(comma + 1);
        if (mark != "M" && mark != "S") {
          const char* read_as = entry.mode == MODE_MUTE     ? "\"M\""
                                : entry.mode == MODE_SELECT ? "\"S\""
                                                            : "no mark";
          Warn(line, "the mark " + Quoted(mark) +
                         " is not exactly \"M\" or \"S\": it is read as " +
                         read_as);
        }
      }
    }
  }

  const DestinationState* Destination(int section) const {
    if (!device_read_ ||
        static_cast<std::size_t>(section) >= device_.destinations.size()) {
      return nullptr;
    }
    return &device_.destinations[static_cast<std::size_t>(section)];
  }

  // The name of item `index` of a destination's list.
  std::string ItemName(int section, std::size_t index) const {
    const DestinationState* dest = Destination(section);
    if (dest != nullptr && index < dest->sources.size()) {
      return Quoted(dest->sources[index].name);
    }
    return "item " + std::to_string(index);
  }

  std::string Selection(int section,
                        const std::vector<std::uint32_t>& items) const {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == 0) continue;
      if (!text.empty()) text += ", ";
      text += ItemName(section, i);
    }
    return text.empty() ? "none" : text;
  }

  std::string Change(int section, const RecordedWrite& write) const {
    switch (write.control_type) {
      case MIXERCONTROL_CONTROLTYPE_VOLUME:
        return "volume " + std::to_string(write.before[0]) + " -> " +
               std::to_string(write.after[0]);
      case MIXERCONTROL_CONTROLTYPE_MUTE:
        return "mute " + OnOff(write.before) + " -> " + OnOff(write.after);
      case MIXERCONTROL_CONTROLTYPE_MIXER:
      case MIXERCONTROL_CONTROLTYPE_MUX:
        return "selected " + Selection(section, write.before) + " -> " +
               Selection(section, write.after);
    }
    return "control " + std::to_string(write.control_id) + " changed";
  }

  void ReportMatched(int line, const LineEntry& entry) {
    const int section = current_->first;
    std::string changes;
    const auto& writes = dry_run_.writes();
    for (std::size_t w = entry_first_write_; w < writes.size(); ++w) {
      const RecordedWrite& write = writes[w];
      if (!write.refused && write.before == write.after) continue;
      changes += changes.empty() ? "" : ", ";
      changes += Change(section, write);
      if (write.refused) changes += " (refused)";
    }
    AddItem(line, Quoted(matched_->szName) + ": " +
                      (changes.empty() ? "no change" : changes));
    if (entry.mode == MODE_MUTE && !HasMute(*matched_)) {
      Warn(line, Quoted(matched_->szName) +
                     " has no mute control: the mark \"M\" does nothing");
    }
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
    std::string text = Quoted(entry.name) + " matches no line of destination " +
                       std::to_string(section);
    if (const DestinationState* dest = Destination(section)) {
      text += " " + Quoted(dest->line.name);
      std::vector<std::string> names = {dest->line.name};
      for (const LineState& source : dest->sources) {
        names.push_back(source.name);
      }
      std::string nearest;
      for (const std::string& name :
           NearestNames(entry.name, names, NEAREST_COUNT)) {
        if (!nearest.empty()) nearest += ", ";
        nearest += Quoted(name);
      }
      text += ": it is passed over; nearest: " + nearest;
    } else {
      text += ": it is passed over";
    }
    Warn(line, text);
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

  CheckReport Report() {
    std::stable_sort(
        items_.begin(), items_.end(),
        [](const Item& a, const Item& b) { return a.line < b.line; });
    CheckReport report;
    for (const Item& item : items_) {
      report.text += path_;
      if (item.line > 0) report.text += ":" + std::to_string(item.line);
      report.text += ": " + item.text + "\n";
    }
    report.text += path_ + ": entries: " + std::to_string(stored_.size()) +
                   ", warnings: " + std::to_string(warnings_) +
                   ", notices: " + std::to_string(notices_) + "\n";
    report.clean = warnings_ == 0 && notices_ == 0;
    return report;
  }

  MixerApi& mixer_;
  std::string path_;
  DryRunMixer dry_run_;
  DeviceState device_;
  bool device_read_ = false;
  SettingsTable* table_ = nullptr;

  bool loading_ = true;
  int load_line_ = 0;             // the line a notice of the loader is about
  std::vector<int> line_starts_;  // the line each piece read starts
  std::map<std::pair<int, int>, Stored> stored_;  // (section, index)

  std::optional<std::pair<int, int>> current_;
  std::vector<std::pair<int, int>> begun_;
  std::optional<MixerLine> matched_;
  std::size_t entry_first_write_ = 0;
  std::vector<std::string> entry_notices_;

  std::vector<Item> items_;
  int warnings_ = 0;
  int notices_ = 0;
};

}  // namespace

CheckReport CheckSettings(MixerApi& mixer, const char* path) {
  return Checker(mixer, path).Run();
}
