/*
 * Keeps twin numbers in a tab-separated text file and serves them through TwinNumberStore.
 * TwinNumbersText writes a comment, the header and one escaped record a line; ParseTwinNumbers
 * reads that back, passing over comments, malformed lines and duplicates. Hold makes the folder
 * and takes the lock file, Write refuses unless the lock is held, and Release, also run by the
 * destructor, lets go of it.
 */
#include "mixer/endpoints/twin_numbers_file.h"

#include <map>
#include <set>
#include <utility>

namespace {

constexpr const char* FILE_NAME = "twin-numbers";
constexpr const char* LOCK_NAME = "twin-numbers.lock";
constexpr const char* HEADER = "kelvaron-twin-numbers 1";
constexpr const char* COMMENT =
    "# The numbers given to sound devices that share a name, each kept for\n"
    "# the device it was given to (owner: its bus path or endpoint ID).\n"
    "# Delete this file to have them given afresh.\n";
// Numbers past this are no numbers of ours.
constexpr std::size_t MAX_NUMBER = 9999;

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// `field` with its escapes undone; false when one is not ours.
bool Unescaped(const std::string& field, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      *out += field[i];
      continue;
    }
    // A backslash that ends the field escapes nothing, so the field, and with it the record, is
    // refused.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

// A number from 1 to MAX_NUMBER without a leading zero; 0 when it is not.
std::size_t NumberOf(const std::string& field) {
  // Four digits at most keeps the value within 9999 and the sum from overflowing: "42" is 42,
  // while "042", "12a" and "10000" are 0.
  if (field.empty() || field.size() > 4 || field[0] == '0') return 0;
  std::size_t number = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  return number <= MAX_NUMBER ? number : 0;
}

// The record of one line; false when the line is not one.
bool RecordOf(const std::string& line, TwinNumber* record) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // On the last field tab is npos, so substr takes the rest; "a\tb\t" gives three fields, the
    // last one empty.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  // A raw tab in an owner or name would add a field, which is why Escaped writes tabs escaped.
  if (fields.size() != 4) return false;
  if (fields[0] == "playback") {
    record->flow = Flow::kPlayback;
  } else if (fields[0] == "recording") {
    record->flow = Flow::kRecording;
  } else {
    return false;
  }
  record->number = NumberOf(fields[1]);
  // The number is checked first; owner and name must both be non-empty once unescaped.
  return record->number != 0 && Unescaped(fields[2], &record->owner) &&
         Unescaped(fields[3], &record->name) && !record->owner.empty() &&
         !record->name.empty();
}

}  // namespace

std::string TwinNumbersText(const std::vector<TwinNumber>& numbers) {
  std::string text = COMMENT;
  text += HEADER;
  text += '\n';
  for (const TwinNumber& n : numbers) {
    text += n.flow == Flow::kPlayback ? "playback" : "recording";
    text += '\t' + std::to_string(n.number) + '\t' + Escaped(n.owner) + '\t' +
            Escaped(n.name) + '\n';
  }
  return text;
}

std::vector<TwinNumber> ParseTwinNumbers(const std::string& text) {
  std::vector<TwinNumber> numbers;
  // What is taken, by direction and name: owners and numbers.
  std::map<std::pair<int, std::string>, std::set<std::string>> owners;
  std::map<std::pair<int, std::string>, std::set<std::size_t>> taken;
  bool header = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Written back by an editor with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and comment lines are passed over before the header too, so COMMENT may come ahead of
    // it.
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      // The first other line must be the header, else the whole text keeps nothing, records
      // included.
      if (line != HEADER) return {};
      header = true;
      continue;
    }
    TwinNumber record;
    if (!RecordOf(line, &record)) continue;
    const std::pair<int, std::string> key{static_cast<int>(record.flow),
                                          record.name};
    // The first record stands: after owner A with 2, a later owner B with 2, or A with 3, of the
    // same direction and name is dropped.
    if (owners[key].count(record.owner) != 0 ||
        taken[key].count(record.number) != 0) {
      continue;
    }
    owners[key].insert(record.owner);
    taken[key].insert(record.number);
    numbers.push_back(std::move(record));
  }
  return numbers;
}

TwinNumbersFile::TwinNumbersFile(std::string folder)
    : folder_(std::move(folder)) {}

TwinNumbersFile::~TwinNumbersFile() { Release(); }

std::string TwinNumbersFile::Path() const {
  return folder_.empty() ? "" : twin_files::PathIn(folder_, FILE_NAME);
}

std::vector<TwinNumber> TwinNumbersFile::Read() {
  std::string text;
  // An unreadable file, or one over MAX_BYTES, reads as nothing kept.
  if (folder_.empty() || !twin_files::ReadSmall(Path(), MAX_BYTES, &text)) {
    return {};
  }
  return ParseTwinNumbers(text);
}

bool TwinNumbersFile::Hold() {
  // A second Hold while held is refused rather than taking another lock; the folder is made here
  // because the lock file lives in it.
  if (folder_.empty() || lock_ != -1 || !twin_files::MakeFolder(folder_)) {
    return false;
  }
  lock_ = twin_files::TakeLock(twin_files::PathIn(folder_, LOCK_NAME),
                               LOCK_WAIT_MS);
  return lock_ != -1;
}

bool TwinNumbersFile::Write(const std::vector<TwinNumber>& numbers) {
  return lock_ != -1 &&
         twin_files::ReplaceSmall(Path(), TwinNumbersText(numbers));
}

void TwinNumbersFile::Release() {
  // Returns when nothing is held, so the destructor after an explicit Release drops the lock only
  // once.
  if (lock_ == -1) return;
  twin_files::DropLock(lock_);
  lock_ = -1;
}
