// What a check finds, from the file's lint and from the walk's review alike,
// gathered into one report: each finding at its line of the file, warnings
// and notices counted.
#ifndef KELVARON_CTL_CHECK_FINDINGS_H_
#define KELVARON_CTL_CHECK_FINDINGS_H_

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ctl/device_state.h"

// An entry the loader stored, by where it is in the file.
struct StoredEntry {
  int name_line = 0;
  int value_line = 0;
  std::string value_text;
};
// By (section, index in the section).
using StoredEntries = std::map<std::pair<int, int>, StoredEntry>;

// Destination `section` of `device` (the device as read before the run,
// null when it could not be read), or nullptr.
const DestinationState* DestinationIn(const DeviceState* device, int section);

// The names of a destination's lines, in the order a run looks at them.
std::vector<std::string> LineNames(const DestinationState& dest);

class CheckFindings {
 public:
  // Adds a line of the report; returns its place, for Rewrite.
  std::size_t Add(int line, const std::string& text);
  void Rewrite(std::size_t place, const std::string& text);
  // A warning, counted; past a thousand, counted only: a file of thousands
  // of faulty lines (one that is no settings file) would otherwise make a
  // report of as many.
  void Warn(int line, const std::string& text);
  // A warning about the file as a whole, shown however many came before.
  void WarnAnyway(int line, const std::string& text);
  // A notice a run would show, counted.
  void Notice(int line, const std::string& text);

  // "PATH:LINE: ..." for each finding in the order of the file, then
  // `net_effect` and the counts, `entries` the entries the file holds.
  std::string Text(const std::string& path, const std::string& net_effect,
                   std::size_t entries);
  bool Clean() const { return warnings_ == 0 && notices_ == 0; }

 private:
  struct Item {
    int line;
    std::string text;
  };
  std::vector<Item> items_;
  int warnings_ = 0;
  int shown_anyway_ = 0;  // warnings shown past the thousand
  int notices_ = 0;
};

#endif  // KELVARON_CTL_CHECK_FINDINGS_H_
