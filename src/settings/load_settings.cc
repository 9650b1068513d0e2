#include "settings/load_settings.h"

#include <cstdio>
#include <cstring>

#include "notice/notice_texts.h"
#include "settings/settings_file.h"

namespace {

// Takes the value line `value` into `entry`: the level text, then the mark.
// False when the level text is too long for the entry.
bool TakeValue(const char* value, LineEntry& entry) {
  std::size_t level_length = std::strcspn(value, ",\n");
  if (level_length > LEVEL_SIZE - 1) return false;
  std::memcpy(entry.level, value, level_length);
  entry.level[level_length] = '\0';
  entry.mode = MODE_NONE;
  entry.held = false;
  if (value[level_length] == ',') {
    const char mark = value[level_length + 1];
    if (mark == 'M') entry.mode = MODE_MUTE;
    if (mark == 'S') entry.mode = MODE_SELECT;
    if (mark == 'C') entry.mode = MODE_COMMUNICATIONS;
    // "H" in the mark's place holds an entry without a mark; right after
    // "M", "S" or "C", holds that entry. Any other character is no mark,
    // and what follows it is not read.
    entry.held = mark == 'H' ||
                 (entry.mode != MODE_NONE && value[level_length + 2] == 'H');
  }
  return true;
}

}  // namespace

int LoadSettingsFrom(ByteSource& bytes, SettingsTable& table,
                     NoticeReporter& notices, LoadObserver* observer) {
  TextLines lines(bytes);
  char line[LINE_BUFFER_SIZE];
  char value[LINE_BUFFER_SIZE];
  int result = 0;
  int section = 0;
  // A read that broke off at the source's bound, told before its notice.
  const auto tell_past_bound = [&] {
    if (bytes.past_bound() && observer != nullptr) {
      observer->PastBound(lines.line_number());
    }
  };

  // The header of section 0, whatever it holds.
  const bool has_header = lines.Read(line);
  if (lines.failed() && !lines.started()) {
    // Opened but not readable at all (a directory, say): nothing of it can
    // be used, as when it cannot be opened.
    notices.Notice(NOTICE_FOPEN);
    return -1;
  }
  if (has_header && observer != nullptr) {
    observer->Header(lines.line_number(), line, section);
  }
  while (lines.Read(line)) {
    if (line[0] == '[') {
      ++section;
      if (observer != nullptr) {
        observer->Header(lines.line_number(), line, section);
      }
      continue;
    }
    const int name_line = lines.line_number();
    const std::size_t name_length = lines.length();
    const int name_column = lines.column();
    if (!lines.Read(value)) {
      if (observer != nullptr) observer->MissingValue(name_line, line);
      tell_past_bound();
      notices.Notice(NOTICE_FILE_NOT_CORRECT);
      return -1;
    }
    LoadedEntry loaded;
    loaded.section = section;
    loaded.name_line = name_line;
    loaded.name_text = line;
    loaded.name_length = name_length;
    loaded.name_column = name_column;
    loaded.value_line = lines.line_number();
    loaded.value_text = value;
    loaded.value_length = lines.length();
    loaded.value_column = lines.column();

    // No mixer line has a name this long, and sections past the table have
    // no destination: such entries could never be applied, so they are
    // passed over like any entry that names no line.
    std::size_t name_size = std::strlen(line);
    if (name_size > 0) --name_size;  // its last character, the line end
    if (section >= MAX_SECTIONS || name_size > NAME_SIZE - 1) {
      loaded.fate = section >= MAX_SECTIONS ? EntryFate::kPastSections
                                            : EntryFate::kNameTooLong;
      if (observer != nullptr) observer->Entry(loaded);
      continue;
    }

    LineEntry entry;
    std::memcpy(entry.name, line, name_size);
    entry.name[name_size] = '\0';
    SettingsSection& current = table.sections[section];
    const bool full = current.count >= MAX_ENTRIES;
    if (full || !TakeValue(value, entry)) {
      loaded.fate = full ? EntryFate::kSectionFull : EntryFate::kLevelTooLong;
      if (observer != nullptr) observer->Entry(loaded);
      // A real setting is lost here: say so once, and keep the rest.
      if (result == 0) notices.Notice(NOTICE_FILE_NOT_CORRECT);
      result = -1;
      continue;
    }
    loaded.index = current.count;
    current.entries[current.count++] = entry;
    if (observer != nullptr) observer->Entry(loaded);
  }
  if (lines.failed()) {
    // The file breaks off here: what came before it still stands, as for a
    // file that ends after a name line.
    tell_past_bound();
    notices.Notice(NOTICE_FILE_NOT_CORRECT);
    return -1;
  }
  return result;
}

int LoadSettings(const char* path, SettingsTable& table,
                 NoticeReporter& notices, LoadObserver* observer) {
  // Read as bytes: TextLines does the text-mode translation itself, the
  // same on every platform.
  SettingsFile file(path);
  if (!file.is_open()) {
    if (observer != nullptr) observer->NotOpened(file.why_not());
    notices.Notice(NOTICE_FOPEN);
    return -1;
  }
  const int result = LoadSettingsFrom(file, table, notices, observer);
  if (observer != nullptr) {
    if (file.encoding() != SettingsFile::Encoding::kBytes) {
      observer->ReadAsUtf16(file.encoding() ==
                            SettingsFile::Encoding::kUtf16BigEndian);
    } else if (file.looks_like_utf16() != SettingsFile::Encoding::kBytes) {
      observer->Utf16WithoutMark(file.looks_like_utf16() ==
                                 SettingsFile::Encoding::kUtf16BigEndian);
    } else if (file.not_utf8().line != 0) {
      const SettingsFile::NotUtf8& at = file.not_utf8();
      observer->NotUtf8(at.line, at.column, at.byte);
    }
  }
  return result;
}
