// Loads a settings file into a SettingsTable.
//
// The file: its first line is the header of section 0, whatever it holds.
// After it, a line starting with "[" starts the next section; any other line
// is a line name (less its last character, normally the line end), and the
// line after it is always that name's value line: a level up to the first ","
// or line end, then optionally the mark right after the comma ("M" mute,
// "S" select).
#ifndef KELVARON_SETTINGS_LOAD_SETTINGS_H_
#define KELVARON_SETTINGS_LOAD_SETTINGS_H_

#include <cstddef>
#include <string>

#include "notice/notice_reporter.h"
#include "settings/settings_table.h"
#include "settings/text_lines.h"

constexpr const char* DEFAULT_SETTINGS_FILE = "sndvol.txt";

// What became of a name line and its value line.
enum class EntryFate {
  kStored,        // in the table, as entry `index` of its section
  kPastSections,  // its section has no place in the table: passed over
  kNameTooLong,   // no mixer line has such a name: passed over
  kSectionFull,   // its section already holds MAX_ENTRIES: left out
  kLevelTooLong,  // its level text does not fit LEVEL_SIZE: left out
};

// A name line and its value line as read. Texts are the pieces read (at
// most LINE_BUFFER_SIZE - 1 characters, line end included where the piece
// has it), each `length` bytes long (a NUL byte may come before the end);
// line numbers and columns count from 1.
struct LoadedEntry {
  int section = 0;
  int index = -1;
  EntryFate fate = EntryFate::kStored;
  int name_line = 0;
  const char* name_text = "";
  std::size_t name_length = 0;
  int name_column = 1;  // where the piece begins on its line
  int value_line = 0;
  const char* value_text = "";
  std::size_t value_length = 0;
  int value_column = 1;
};

// Told what the loader reads, for a tool that reports on a file; each call
// comes before any notice about the same lines.
class LoadObserver {
 public:
  virtual ~LoadObserver() = default;
  // A section header: the first line whatever it holds, or a line starting
  // with "[".
  virtual void Header(int line, const char* text, int section) = 0;
  virtual void Entry(const LoadedEntry& entry) = 0;
  // The text ends right after this name line.
  virtual void MissingValue(int line, const char* name_text) = 0;
  // The file cannot be opened, for `why`.
  virtual void NotOpened(const std::string& why) { (void)why; }
  // The file goes on past MAX_SETTINGS_BYTES: reading stopped on `line`,
  // whose piece there is not used.
  virtual void PastBound(int line) { (void)line; }
  // Once the file is read: it was UTF-16 text, given to the loader in
  // UTF-8; or, read byte for byte, it is not UTF-8 from `line` and
  // `column`, where it holds the byte `value`.
  virtual void ReadAsUtf16(bool big_endian) { (void)big_endian; }
  // Once the file is read: it looks like UTF-16 text without a byte-order
  // mark (a NUL byte beside each character), which is read byte for byte.
  virtual void Utf16WithoutMark(bool big_endian) { (void)big_endian; }
  virtual void NotUtf8(int line, int column, int value) {
    (void)line;
    (void)column;
    (void)value;
  }
};

// Fills `table` (which must start empty) from the file at `path`. Returns 0
// when the whole file was taken in, -1 after a notice to `notices`: "fopen
// error" when the file cannot be opened, is not a regular file, or not a byte
// of it can be read; "file is not correct" when it ends right after a name
// line, when reading it fails part-way, when it goes on past
// MAX_SETTINGS_BYTES (what came before is used), or when an entry does not
// fit the table and is left out. A file that starts with a UTF-16
// byte-order mark is read as that text (settings_file.h). Entries
// read before a failure stay in the table; a line that a read error cut
// short is not used. `observer`, when given, is told of every line read.
int LoadSettings(const char* path, SettingsTable& table,
                 NoticeReporter& notices, LoadObserver* observer = nullptr);

// The same, reading the file's bytes from `bytes`.
int LoadSettingsFrom(ByteSource& bytes, SettingsTable& table,
                     NoticeReporter& notices, LoadObserver* observer = nullptr);

#endif  // KELVARON_SETTINGS_LOAD_SETTINGS_H_
