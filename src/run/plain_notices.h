// A run's notices in plain words, for where a person reads them beside the
// fixed texts: the desktop notification, the journal on Linux and the event
// log on Windows. The fixed text says which operation failed; this says what
// that means for the user's file: the file by its full path, the line and
// entry where the notice is about one, what went wrong, and the command
// that tells more (kelvaronctl check).
//
// It follows the run as check does: told by the loader and the walk what
// they read and apply, it ties each notice to the last of it.
#ifndef KELVARON_RUN_PLAIN_NOTICES_H_
#define KELVARON_RUN_PLAIN_NOTICES_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mixer/apply_settings.h"
#include "settings/load_settings.h"

class PlainNotices final : public LoadObserver, public WalkObserver {
 public:
  // `path`: the settings file as the run was given it; `table`: the table
  // it is loaded into, which must outlive this.
  PlainNotices(const char* path, const SettingsTable& table);

  // The file's full path (as given where it cannot be made absolute).
  const std::string& file() const { return file_; }

  // The notice `text` (notice/notice_texts.h), raised now by the loader or
  // the walk, in plain words: one or two sentences.
  std::string Explain(const char* text) const;
  // The notice `text` of a wait for the sound server that ran out. Uses
  // nothing the run changes, so it may be called on any thread.
  std::string ExplainUnanswered(const char* text) const;

  // One notice for the system's log, on one line: its plain words and the
  // command that tells more.
  std::string LogText(const std::string& explained) const;
  // The notices of a run together (plain words, oldest first), as the
  // notification's body: the first few, and the command that tells more.
  std::string Body(const std::vector<std::string>& explained) const;

  // LoadObserver
  void Header(int line, const char* text, int section) override;
  void Entry(const LoadedEntry& entry) override;
  void MissingValue(int line, const char* name_text) override;
  void NotOpened(const std::string& why) override;
  void PastBound(int line) override;
  // WalkObserver
  void EntryBegins(std::uint32_t section, std::int32_t entry) override;
  void EntryMatched(const MixerLine& line,
                    const EntryMeaning& meaning) override;
  void EntryEnds() override;

 private:
  std::string Section(int section) const;
  std::string ExplainLoad() const;
  std::string ExplainEntry(const char* text) const;
  std::string Check() const;

  std::string given_;  // the path as given
  std::string file_;   // its full path
  const SettingsTable& table_;
  std::vector<std::string> labels_;  // each section's header, as written
  std::vector<int> entries_read_;    // name lines read, per section
  // The line of each entry stored, by section and index.
  std::map<std::pair<int, int>, int> lines_;
  int last_line_ = 0;         // the last line the loader told of
  std::string load_trouble_;  // why the next "file is not correct" comes
  std::string not_opened_;    // why the file cannot be opened
  // The entry the walk applies now: section and index, -1 between entries.
  int walk_section_ = -1;
  int walk_entry_ = -1;
};

// `path` as a command line takes it: in double quotes where it holds a
// blank or a character a shell would read.
std::string PathForCommand(const std::string& path);

#endif  // KELVARON_RUN_PLAIN_NOTICES_H_
