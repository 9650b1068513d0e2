// The file's lint: what the loader tells of the file as it reads it (the
// ways the file is read otherwise than it seems to mean), and of each entry
// stored, its level and mark. One part of a check; the walk's review is the
// other (walk_review.h).
#ifndef KELVARON_CTL_FILE_LINT_H_
#define KELVARON_CTL_FILE_LINT_H_

#include <optional>
#include <string>
#include <vector>

#include "ctl/check_findings.h"
#include "ctl/device_state.h"
#include "notice/notice_reporter.h"
#include "settings/load_settings.h"

class FileLint : public LoadObserver, public NoticeReporter {
 public:
  // `device`: as read before the run, or null; `programs_section`: the
  // destination of the programs playing sound, -1 for none. The lint keeps
  // references to `table`, `device` and `findings`.
  FileLint(CheckFindings& findings, const SettingsTable& table,
           const DeviceState* device, int programs_section)
      : findings_(findings),
        table_(table),
        device_(device),
        programs_section_(programs_section) {}

  // Once the file is loaded: lines read in pieces, and every entry's level
  // and mark.
  void FileLoaded();

  // The entries stored, by where they are in the file.
  StoredEntries& stored() { return stored_; }
  bool opened() const { return opened_; }
  bool read_a_name() const { return read_a_name_; }

  // LoadObserver
  void Header(int line, const char* text, int section) override;
  void Entry(const LoadedEntry& e) override;
  void NotOpened(const std::string& why) override;
  void PastBound(int line) override;
  void ReadAsUtf16(bool big_endian) override;
  void Utf16WithoutMark(bool big_endian) override;
  void NotUtf8(int line, int column, int value) override;
  void MissingValue(int line, const char* name_text) override;

  // NoticeReporter: a notice of the loader belongs to the last line read
  // before it.
  void Notice(const char* text) override;

 private:
  void ReadAName();
  void ReportControlBytes(int line, int column, const char* text,
                          std::size_t length, const std::string& read_as);
  std::string ReadName(const LoadedEntry& e) const;
  std::string ReadValue(const LoadedEntry& e) const;
  std::string FirstLineIsNoHeader() const;
  std::string TooLongFor(int section, const std::string& name) const;
  std::string CutName(int section, const std::string& name) const;
  void Event(int line);
  void ReportLongLines();
  void ReportValues();
  void ReportMark(int line, const std::string& text, LineMode mode, bool held,
                  int section);

  CheckFindings& findings_;
  const SettingsTable& table_;
  const DeviceState* device_;
  int programs_section_;
  bool opened_ = true;  // the file could be opened

  int load_line_ = 0;             // the line a notice of the loader is about
  std::vector<int> line_starts_;  // the line each piece read starts
  StoredEntries stored_;
  // The first line, less a byte-order mark, where it does not start with
  // "[", until what follows it shows what it shifts.
  std::optional<std::string> stray_first_line_;
  bool read_a_name_ = false;
  bool told_lone_carriage_returns_ = false;
};

#endif  // KELVARON_CTL_FILE_LINT_H_
