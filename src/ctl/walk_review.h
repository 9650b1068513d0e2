// The walk's review, the other part of a check beside the file's lint
// (file_lint.h): told of each entry as the walk applies it through a dry
// run, it reports the line the entry sets, or why it sets none, and the
// notices the entry's writes gave; once the walk is over, what each entry
// changes and what the run as a whole does.
#ifndef KELVARON_CTL_WALK_REVIEW_H_
#define KELVARON_CTL_WALK_REVIEW_H_

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ctl/check_findings.h"
#include "ctl/check_settings.h"
#include "ctl/device_state.h"
#include "ctl/dry_run_mixer.h"
#include "ctl/run_review.h"
#include "mixer/apply_settings.h"
#include "notice/notice_reporter.h"

class WalkReview : public WalkObserver, public NoticeReporter {
 public:
  // The review keeps references to all of these; `device` is the device as
  // read before the run, or null; `stored` the entries the lint stored.
  WalkReview(CheckFindings& findings, const SettingsTable& table,
             StoredEntries& stored, const DryRunMixer& dry_run,
             const DeviceState* device, const CheckedMixer& checked)
      : findings_(findings),
        table_(table),
        stored_(stored),
        dry_run_(dry_run),
        device_(device),
        checked_(checked) {}

  // Once the walk is over: where it stopped, the entries it never came to,
  // what each entry changes, the selections that fight and the names lines
  // share. Returns what the run changes in the end.
  std::string WalkOver();

  // WalkObserver
  void EntryBegins(std::uint32_t section, std::int32_t entry) override;
  void EntryMatched(const MixerLine& line,
                    const EntryMeaning& meaning) override;
  void EntryEnds() override;

  // NoticeReporter: a notice of the walk belongs to the entry being
  // applied, told after what the entry changed; any other to the file as a
  // whole.
  void Notice(const char* text) override;

 private:
  void TellEntryNotices(int line);
  void ReportMissingMute(int line, const LineEntry& entry);
  void ReportLoudness(int line, int section);
  void ReportRoute(int line, int section);
  const LineState* LineOf(int section, std::uint32_t line_id) const;
  bool HasMute(const MixerLine& line) const;
  void ReportUnmatched(int line, int section, const LineEntry& entry);
  void ReportAbsent(int line, int section, const std::string& name,
                    const DestinationState& dest);
  void ReportEntriesNotBegun();
  void ReportSharedNames();
  std::string WithStreams(std::string net_effect);

  CheckFindings& findings_;
  const SettingsTable& table_;
  StoredEntries& stored_;
  const DryRunMixer& dry_run_;
  const DeviceState* device_;
  const CheckedMixer& checked_;

  std::optional<std::pair<int, int>> current_;
  std::vector<std::pair<int, int>> begun_;
  std::optional<MixerLine> matched_;
  std::string sent_to_;  // the device the matched entry sends its line to
  std::size_t entry_first_write_ = 0;
  std::vector<std::string> entry_notices_;
  std::vector<AppliedEntry> applied_;
  std::vector<std::size_t> applied_items_;  // each one's place in findings_
  bool told_no_routes_ = false;
  // The lines past 100 % told of, once each.
  std::vector<const LineState*> told_loud_;
};

#endif  // KELVARON_CTL_WALK_REVIEW_H_
