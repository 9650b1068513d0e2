/*
 * Builds plain-word explanations of a run's notices from what the loader and the walk report as
 * they go. As a LoadObserver, it records each section's header, how many name lines each section
 * has read, the line of each stored entry and the last line reached. It also prepares the reason
 * for a coming "file is not correct". As a WalkObserver, it tracks the entry being applied, so
 * Explain, called as a notice is raised, can name that entry's line, section and level. Check,
 * LogText and Body add the kelvaronctl command, with the path quoted by PathForCommand.
 */
#include "run/plain_notices.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "mixer/level_scale.h"
#include "notice/desktop_notice.h"
#include "notice/notice_texts.h"
#include "settings/settings_file.h"

namespace {

bool Is(const char* text, const char* notice) {
  return std::strcmp(text, notice) == 0;
}

// The full path of `path`; as given where the system cannot tell it (or a
// conversion between the system's encodings of a path fails).
std::string FullPath(const std::string& path) {
  // An empty path is returned unchanged, without asking the system.
  if (path.empty()) return path;
  try {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // lexically_normal drops "." parts, so "sndvol.txt" in the working directory becomes cwd +
    // "/sndvol.txt", as the test expects.
    return error ? path : full.lexically_normal().string();
  } catch (const std::exception&) {
    return path;
  }
}

// Whether the file at `path` is known not to be there.
bool NotThere(const std::string& path) {
  try {
    std::error_code error;
    // True only when exists() answers false without an error; a failed check counts as not known
    // missing, so Explain falls back to "cannot be opened".
    return !std::filesystem::exists(path, error) && !error;
  } catch (const std::exception&) {
    return false;
  }
}

// A piece of a line as read, without its line end.
std::string Chomp(const char* text) {
  std::string s = text;
  // The '\n' goes first and then the '\r', so a CRLF line end is removed whole.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

// 1st, 2nd, 3rd, 4th, ... 11th, 12th, 13th, ... 21st.
std::string Ordinal(int n) {
  // For example, 112 has tens 12 and gets "th", giving "112th"; 21 has tens 21 and ones 1, giving
  // "21st".
  const int tens = n % 100, ones = n % 10;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (ones == 1) suffix = "st";
    if (ones == 2) suffix = "nd";
    if (ones == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

}  // namespace

std::string PathForCommand(const std::string& path) {
  // A non-empty path with none of these characters is returned as it is; anything else, including
  // the empty path, is wrapped in double quotes.
  if (!path.empty() &&
      path.find_first_of(" \t\"'$`&|;()<>*?!#~{}[]") == std::string::npos) {
    return path;
  }
  std::string quoted = "\"";
  for (const char c : path) {
    // Inside double quotes a shell still reads these three characters, so each gets a backslash:
    // "a$b" becomes "\"a\\$b\"".
    if (c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

PlainNotices::PlainNotices(const char* path, const SettingsTable& table)
    : given_(path),
      file_(FullPath(path)),
      table_(table),
      entries_read_(MAX_SECTIONS, 0) {}

void PlainNotices::Header(int line, const char* text, int section) {
  last_line_ = line;
  // Each step the loader reports clears the prepared reason, so ExplainLoad only uses one that the
  // last step left.
  load_trouble_.clear();
  if (section < MAX_SECTIONS) {
    labels_.resize(static_cast<std::size_t>(section) + 1);
    labels_.back() = Chomp(text);
  }
}

void PlainNotices::Entry(const LoadedEntry& e) {
  last_line_ = e.value_line;
  load_trouble_.clear();
  if (e.section >= MAX_SECTIONS) return;
  // The count includes entries that are left out, so the first entry past a 32-entry limit is
  // called the 33rd.
  const int ordinal = ++entries_read_[static_cast<std::size_t>(e.section)];
  const std::string where = file_ + ", line " + std::to_string(e.name_line);
  switch (e.fate) {
    // Only stored entries get a line, keyed by section and index, for ExplainEntry to look up.
    case EntryFate::kStored: lines_[{e.section, e.index}] = e.name_line; break;
    case EntryFate::kSectionFull:
      load_trouble_ = where + ": the " + Ordinal(ordinal) + " entry of " +
                      Section(e.section) + " is past the limit of " +
                      std::to_string(MAX_ENTRIES) + " entries; it is left out.";
      break;
    case EntryFate::kLevelTooLong:
      load_trouble_ =
          file_ + ", line " + std::to_string(e.value_line) + ": the level " +
          std::string(e.value_text, std::strcspn(e.value_text, ",\r\n")) +
          " is longer than " + std::to_string(LEVEL_SIZE - 1) +
          " characters; the entry is left out.";
      break;
    case EntryFate::kPastSections:
    case EntryFate::kNameTooLong: break;  // passed over without a notice
  }
}

void PlainNotices::MissingValue(int line, const char* name_text) {
  last_line_ = line;
  load_trouble_ = file_ + ", line " + std::to_string(line) + ": the name \"" +
                  Chomp(name_text) +
                  "\" has no level line after it; the file ends there.";
}

void PlainNotices::NotOpened(const std::string& why) { not_opened_ = why; }

void PlainNotices::PastBound(int line) {
  load_trouble_ = file_ + ", line " + std::to_string(line) +
                  ": the file goes on past " +
                  std::to_string(MAX_SETTINGS_BYTES) +
                  " bytes, far more than a settings file holds; it is read "
                  "no further.";
}

void PlainNotices::EntryBegins(std::uint32_t section, std::int32_t entry) {
  // EntryEnds resets both values to -1, so between entries Explain uses the device-wide texts.
  walk_section_ = static_cast<int>(section);
  walk_entry_ = entry;
}

void PlainNotices::EntryMatched(const MixerLine&, const EntryMeaning&) {}

void PlainNotices::EntryEnds() { walk_section_ = walk_entry_ = -1; }

// "section 2 [Recording]": counted from 1, with its header as written.
std::string PlainNotices::Section(int section) const {
  // Sections are counted from 1, and the header is added only if it starts with '['.
  std::string text = "section " + std::to_string(section + 1);
  const auto s = static_cast<std::size_t>(section);
  if (s < labels_.size() && !labels_[s].empty() && labels_[s][0] == '[') {
    text += " " + labels_[s];
  }
  return text;
}

std::string PlainNotices::ExplainLoad() const {
  if (!load_trouble_.empty()) return load_trouble_;
  // With no prepared reason, the last line reached is all there is to tell.
  return file_ + ": the file could not be read to its end (after line " +
         std::to_string(last_line_) + ").";
}

std::string PlainNotices::ExplainEntry(const char* text) const {
  // Explain calls this only while walk_section_ and walk_entry_ are inside the table's bounds.
  const LineEntry& entry = table_.sections[walk_section_].entries[walk_entry_];
  const auto line = lines_.find({walk_section_, walk_entry_});
  std::string where = file_;
  // An entry that was never stored has no recorded line, so only the file is named.
  if (line != lines_.end()) where += ", line " + std::to_string(line->second);
  where += " (the " + Ordinal(walk_entry_ + 1) + " entry of " +
           Section(walk_section_) + ", \"" + entry.name + "\"): ";
  const std::int32_t level = LevelOf(entry);
  if (Is(text, NOTICE_WRITE)) {
    // A negative level is checked first; the unsigned comparison below is then only for values
    // above MAX_LEVEL. For example, -3 gives "negative" and 70000 gives "more than 65535".
    if (level < 0) {
      return where + "level " + std::to_string(level) +
             " is negative; a level is from 0 to " + std::to_string(MAX_LEVEL) +
             ".";
    }
    if (static_cast<std::uint32_t>(level) > MAX_LEVEL) {
      return where + "level " + std::to_string(level) + " is more than " +
             std::to_string(MAX_LEVEL) + ".";
    }
    return where + "the device refused the new level or mute state.";
  }
  if (Is(text, NOTICE_LINE_CONTROLS)) {
    return where + (entry.mode == MODE_SELECT
                        ? "the line has no volume, or no selection list to "
                          "take the mark S."
                        : "the line has no volume control.");
  }
  if (Is(text, NOTICE_READ)) {
    return where + "the device did not tell the line's current state.";
  }
  if (Is(text, NOTICE_READ_SINGLE_SELECT) ||
      Is(text, NOTICE_WRITE_SINGLE_SELECT)) {
    return where +
           "the device refused to select the line (make it the "
           "default).";
  }
  if (Is(text, NOTICE_LINE_INFO)) {
    return where + "the device did not describe its lines.";
  }
  // Any other text is put after the place unchanged.
  return where + text + ".";
}

std::string PlainNotices::Explain(const char* text) const {
  // An empty given path, a file known to be missing, and any other open failure each get their own
  // sentence; the stored reason is added when NotOpened gave one.
  if (Is(text, NOTICE_FOPEN)) {
    if (given_.empty()) return "No settings file: the path given is empty.";
    if (NotThere(given_)) {
      return "The settings file does not exist: " + file_ + ".";
    }
    return "The settings file cannot be opened: " + file_ +
           (not_opened_.empty() ? "" : ": " + not_opened_) + ".";
  }
  // A load failure is explained from the load state alone, whatever the walk is doing.
  if (Is(text, NOTICE_FILE_NOT_CORRECT)) return ExplainLoad();
  // While an entry is being applied, the entry-specific wording takes precedence over the
  // device-wide texts below, including NOTICE_LINE_INFO.
  if (walk_section_ >= 0 && walk_section_ < MAX_SECTIONS && walk_entry_ >= 0 &&
      walk_entry_ < MAX_ENTRIES) {
    return ExplainEntry(text);
  }
  if (Is(text, NOTICE_NO_DEVICE)) {
    return "No sound device was found: the sound server is not running, or "
           "there is no sound card.";
  }
  if (Is(text, NOTICE_OPEN)) return "The sound device could not be opened.";
  if (Is(text, NOTICE_DESCRIBE)) {
    return "The sound device did not describe itself.";
  }
  if (Is(text, NOTICE_LINE_INFO)) {
    return "The sound device did not describe its lines.";
  }
  if (Is(text, NOTICE_CLOSE)) return "The sound device could not be closed.";
  if (Is(text, NOTICE_WRITE) || Is(text, NOTICE_WRITE_SINGLE_SELECT)) {
    return "The sound server refused a new setting of " + file_ + ".";
  }
  return std::string("The sound device failed: ") + text + ".";
}

// Reads no member, which is why this may run on a backend's thread while the run goes on.
std::string PlainNotices::ExplainUnanswered(const char*) const {
  return "The sound server does not answer: it is running but stopped "
         "responding, so the run ended.";
}

std::string PlainNotices::Check() const {
  return "For details: kelvaronctl check " + PathForCommand(file_);
}

std::string PlainNotices::LogText(const std::string& explained) const {
  return explained + " " + Check();
}

std::string PlainNotices::Body(
    const std::vector<std::string>& explained) const {
  // The command goes on a line of its own after the notices; the test shows "One.\nTwo.\nFor
  // details: ...".
  return DesktopNoticeBody(explained) + "\n" + Check();
}
