// A run as a whole, from the writes a dry run recorded for its entries:
// what each entry changes and which of its changes a later entry undoes,
// the entries of a section whose selections fight, and what differs at the
// end of the run.
#ifndef KELVARON_CTL_RUN_REVIEW_H_
#define KELVARON_CTL_RUN_REVIEW_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ctl/device_state.h"
#include "ctl/dry_run_mixer.h"

// An entry the walk wrote to a line, and the writes it made: those from
// first_write up to end_write.
struct AppliedEntry {
  int section = 0;
  int line = 0;  // the file line of its name
  std::uint32_t line_id = 0;
  std::string name;  // of the line it set
  std::size_t first_write = 0;
  std::size_t end_write = 0;
};

// A warning about a line of the file.
struct Finding {
  int line = 0;
  std::string text;
};

class RunReview {
 public:
  // `device` is the device as read before the run, or null when it could
  // not be read; the review keeps references to all three.
  RunReview(const DeviceState* device, const std::vector<RecordedWrite>& writes,
            const std::vector<AppliedEntry>& entries);

  // What `entry` changes, `volume 6554 -> 39999 (undone by line 9), mute on
  // -> off`, or `no change`.
  std::string Changes(const AppliedEntry& entry) const;
  // Entries of a section that select different items of its single-select
  // list, at each but the last; where the destination's line stands for the
  // selected device, an entry naming the line in such a section; and an
  // entry selecting an item of the communications list that a later entry
  // selects another item of (through either list).
  std::vector<Finding> SelectionFights() const;
  // `a run changes "Headset": volume 65535 -> 32768; ...`, or `a run
  // changes nothing`.
  std::string NetEffect() const;

 private:
  const DestinationState* Destination(int section) const;
  std::string ItemName(int section, std::size_t index) const;
  std::string Selection(int section,
                        const std::vector<std::uint32_t>& items) const;
  std::string Change(int section, const RecordedWrite& write) const;
  int UndoneBy(std::size_t w) const;
  // An item selected by a write to a list, and the entry that wrote it.
  struct ListChoice {
    const AppliedEntry* entry;
    std::size_t item;
    bool implied;  // the write is implied (RecordedWrite::implied)
  };
  // The selections of the writes to lists of `type`, by section, in order.
  std::map<int, std::vector<ListChoice>> SelectionsOf(std::uint32_t type) const;
  void CallsFights(std::vector<Finding>& findings) const;
  std::string Owner(const RecordedWrite& write, int* section) const;

  const DeviceState* device_;
  const std::vector<RecordedWrite>& writes_;
  const std::vector<AppliedEntry>& entries_;
  std::vector<int> write_line_;  // the line of the entry of each write
};

#endif  // KELVARON_CTL_RUN_REVIEW_H_
