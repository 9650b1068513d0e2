#include "settings/load_settings.h"

#include <cstdio>
#include <cstring>

namespace {

// Takes the value line `value` into `entry`: the level text, then the mark.
// False when the level text is too long for the entry.
bool TakeValue(const char* value, LineEntry& entry) {
  std::size_t level_length = std::strcspn(value, ",\n");
  if (level_length > LEVEL_SIZE - 1) return false;
  std::memcpy(entry.level, value, level_length);
  entry.level[level_length] = '\0';
  entry.mode = MODE_NONE;
  if (value[level_length] == ',') {
    char mark = value[level_length + 1];
    if (mark == 'M') entry.mode = MODE_MUTE;
    if (mark == 'S') entry.mode = MODE_SELECT;
    if (mark == 'C') entry.mode = MODE_COMMUNICATIONS;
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

  // The header of section 0, whatever it holds.
  const bool has_header = lines.Read(line);
  if (lines.failed() && !lines.started()) {
    // Opened but not readable at all (a directory, say): nothing of it can
    // be used, as when it cannot be opened.
    notices.Notice("fopen error");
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
    if (!lines.Read(value)) {
      if (observer != nullptr) observer->MissingValue(name_line, line);
      notices.Notice("file is not correct");
      return -1;
    }
    LoadedEntry loaded;
    loaded.section = section;
    loaded.name_line = name_line;
    loaded.name_text = line;
    loaded.value_line = lines.line_number();
    loaded.value_text = value;

    // No mixer line has a name this long, and sections past the table have
    // no destination: such entries could never be applied, so they are
    // passed over like any entry that names no line.
    std::size_t name_length = std::strlen(line);
    if (name_length > 0) --name_length;  // its last character, the line end
    if (section >= MAX_SECTIONS || name_length > NAME_SIZE - 1) {
      loaded.fate = section >= MAX_SECTIONS ? EntryFate::kPastSections
                                            : EntryFate::kNameTooLong;
      if (observer != nullptr) observer->Entry(loaded);
      continue;
    }

    LineEntry entry;
    std::memcpy(entry.name, line, name_length);
    entry.name[name_length] = '\0';
    SettingsSection& current = table.sections[section];
    const bool full = current.count >= MAX_ENTRIES;
    if (full || !TakeValue(value, entry)) {
      loaded.fate = full ? EntryFate::kSectionFull : EntryFate::kLevelTooLong;
      if (observer != nullptr) observer->Entry(loaded);
      // A real setting is lost here: say so once, and keep the rest.
      if (result == 0) notices.Notice("file is not correct");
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
    notices.Notice("file is not correct");
    return -1;
  }
  return result;
}

int LoadSettings(const char* path, SettingsTable& table,
                 NoticeReporter& notices, LoadObserver* observer) {
  // Binary mode: TextLines does the text-mode translation itself, the same
  // on every platform.
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    notices.Notice("fopen error");
    return -1;
  }
  FileBytes bytes(file);
  int result = LoadSettingsFrom(bytes, table, notices, observer);
  std::fclose(file);
  return result;
}
