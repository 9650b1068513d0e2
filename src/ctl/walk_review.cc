#include "ctl/walk_review.h"

#include <algorithm>
#include <cstring>

#include "ctl/nearest_names.h"
#include "ctl/quoted_name.h"
#include "ctl/stream_review.h"
#include "mixer/endpoints/endpoint_model.h"
#include "mixer/level_scale.h"
#include "mixer/mixer_codes.h"
#include "settings/entry_meaning.h"

namespace {

// How many of the device's names an entry that matches none is shown.
constexpr std::size_t NEAREST_COUNT = 3;

// Whether `a` and `b` are names of twins: one device's name, each alone
// or followed by its number among devices of that name, " (N)".
bool TwinsNames(const std::string& a, const std::string& b) {
  const auto base = [](const std::string& name) {
    const std::size_t open = name.rfind(" (");
    const std::string cut =
        open == std::string::npos ? name : name.substr(0, open);
    return IsTwinName(cut, name) ? cut : name;
  };
  return a != b && base(a) == base(b);
}

}  // namespace

std::string WalkReview::WalkOver() {
  if (current_) {
    // The walk stopped while it looked for the entry's line.
    const int line = stored_[*current_].name_line;
    findings_.Warn(line, "the run stops while it looks for this entry's line");
    TellEntryNotices(line);
    current_.reset();
  }
  ReportEntriesNotBegun();
  const RunReview review(device_, dry_run_.writes(), applied_);
  for (std::size_t k = 0; k < applied_.size(); ++k) {
    findings_.Rewrite(applied_items_[k], Quoted(applied_[k].name) + ": " +
                                             review.Changes(applied_[k]));
  }
  for (const Finding& finding : review.SelectionFights()) {
    findings_.Warn(finding.line, finding.text);
  }
  ReportSharedNames();
  return WithStreams(review.NetEffect());
}

void WalkReview::Notice(const char* text) {
  if (current_) {
    entry_notices_.emplace_back(text);
  } else {
    findings_.Notice(0, text);
  }
}

void WalkReview::EntryBegins(std::uint32_t section, std::int32_t entry) {
  current_ = {static_cast<int>(section), entry};
  matched_.reset();
  sent_to_.clear();
  entry_first_write_ = dry_run_.writes().size();
  begun_.push_back(*current_);
}

void WalkReview::EntryMatched(const MixerLine& line,
                              const EntryMeaning& meaning) {
  matched_ = line;
  sent_to_ = std::string(meaning.device);
  matched_->szName[sizeof line.szName - 1] = '\0';
}

void WalkReview::EntryEnds() {
  const auto key = *current_;
  const int line = stored_[key].name_line;
  const LineEntry& entry = table_.sections[key.first].entries[key.second];
  if (matched_) {
    AppliedEntry applied;
    applied.section = key.first;
    applied.line = line;
    applied.first_write = entry_first_write_;
    applied.end_write = dry_run_.writes().size();
    applied.line_id = matched_->dwLineID;
    applied.name = matched_->szName;
    applied_.push_back(applied);
    // What it changes is told once the whole run is known, since a later
    // entry may undo it.
    applied_items_.push_back(findings_.Add(line, ""));
    ReportMissingMute(line, entry);
    ReportLoudness(line, key.first);
    ReportRoute(line, key.first);
  } else {
    ReportUnmatched(line, key.first, entry);
  }
  TellEntryNotices(line);
  current_.reset();
}

// The notices the current entry's writes gave, told at `line`.
void WalkReview::TellEntryNotices(int line) {
  for (const std::string& text : entry_notices_) findings_.Notice(line, text);
  entry_notices_.clear();
}

void WalkReview::ReportMissingMute(int line, const LineEntry& entry) {
  if (entry.mode == MODE_MUTE && !HasMute(*matched_)) {
    findings_.Warn(line,
                   Quoted(matched_->szName) +
                       " has no mute control: the mark \"M\" does nothing");
  }
}

// A line whose volume is past 100 % now (where the system allows it): no
// entry can keep it so, and a run lowers it. Told at its first entry.
void WalkReview::ReportLoudness(int line, int section) {
  const LineState* set = LineOf(section, matched_->dwLineID);
  if (set == nullptr || !set->volume.present ||
      set->volume.items[0] <= MAX_LEVEL ||
      std::find(told_loud_.begin(), told_loud_.end(), set) !=
          told_loud_.end()) {
    return;
  }
  told_loud_.push_back(set);
  findings_.Warn(line, Quoted(matched_->szName) + ": its volume is " +
                           Percent(set->volume.items[0]) +
                           " now, more than a file can hold: a run lowers it "
                           "to this entry's level");
}

// An entry applied as "LINE > DEVICE": a device that is not present now
// (a note, or a warning where a present one nearly has its name), a
// system that cannot send programs anywhere (told once). The walk sends
// no other line than a program.
void WalkReview::ReportRoute(int line, int section) {
  if (sent_to_.empty()) return;
  const std::string& target = sent_to_;
  const LineState* program = LineOf(section, matched_->dwLineID);
  if (program == nullptr) return;  // unknown
  // A program playing goes to a playback device, one recording to a
  // recording device.
  const int own = program->recording ? 1 : 0;
  const DestinationState* devices_there = DestinationIn(device_, own);
  if (devices_there == nullptr) return;  // unknown
  if (!program->route.present) {
    if (!told_no_routes_) {
      findings_.Warn(
          line, "this system cannot send programs to a device: a run gives " +
                    Quoted(matched_->szName) +
                    " this entry's level and mark where it plays, and so for "
                    "every entry \"PROGRAM > DEVICE\"");
      told_no_routes_ = true;
    }
    return;
  }
  std::vector<std::string> devices;
  for (const LineState& device : devices_there->sources) {
    if (device.name == target) return;
    devices.push_back(device.name);
  }
  // A program's sound goes to a device of its own direction only: one of
  // the other direction of that name is no place it is ever sent, now or
  // when it arrives.
  if (const DestinationState* other = DestinationIn(device_, 1 - own)) {
    for (const LineState& device : other->sources) {
      if (device.name != target) continue;
      findings_.Warn(
          line, own == 0 ? Quoted(target) +
                               " is a recording device: a program's sound "
                               "goes only to a playback device, so a run "
                               "leaves " +
                               Quoted(matched_->szName) + " where it plays"
                         : Quoted(target) +
                               " is a playback device: a program records "
                               "only from a recording device, so a run "
                               "leaves " +
                               Quoted(matched_->szName) +
                               " where it records (a program recording what "
                               "a playback device plays is never moved)");
      return;
    }
  }
  for (const std::string& present : NearestNames(target, devices, 1)) {
    if (NearlySpells(target, present)) {
      findings_.Warn(line, Quoted(target) +
                               ": no device of that name; did you mean " +
                               Quoted(present) + "?");
      return;
    }
  }
  findings_.Add(line, "note: " + Quoted(target) + ": not present now: a run " +
                          "leaves " + Quoted(matched_->szName) +
                          " where it plays, watch sends it there when the "
                          "device arrives");
}

// The state of line `line_id` of destination `section`, or nullptr.
const LineState* WalkReview::LineOf(int section, std::uint32_t line_id) const {
  const DestinationState* dest = DestinationIn(device_, section);
  if (dest == nullptr) return nullptr;
  if (dest->line.line_id == line_id) return &dest->line;
  for (const LineState& source : dest->sources) {
    if (source.line_id == line_id) return &source;
  }
  return nullptr;
}

bool WalkReview::HasMute(const MixerLine& line) const {
  const DestinationState* dest = DestinationIn(device_, current_->first);
  if (dest == nullptr) return true;  // unknown: nothing to say
  if (dest->line.line_id == line.dwLineID) return dest->line.mute.present;
  for (const LineState& source : dest->sources) {
    if (source.line_id == line.dwLineID) return source.mute.present;
  }
  return true;
}

void WalkReview::ReportUnmatched(int line, int section,
                                 const LineEntry& entry) {
  const DestinationState* dest = DestinationIn(device_, section);
  if (checked_.sources_come_and_go && dest != nullptr) {
    // A program sent to a device is the program, for whether it plays.
    ReportAbsent(
        line, section,
        std::string(MeaningOf(entry.name, EntryDestinationOf(*dest)).line),
        *dest);
    return;
  }
  std::string text = Quoted(entry.name) + " matches no line of destination " +
                     std::to_string(section);
  if (dest != nullptr) {
    text += " " + Quoted(dest->line.name);
    std::string nearest;
    for (const std::string& name :
         NearestNames(entry.name, LineNames(*dest), NEAREST_COUNT)) {
      if (!nearest.empty()) nearest += ", ";
      nearest += Quoted(name);
    }
    text += ": it is passed over; nearest: " + nearest;
  } else {
    text += ": it is passed over";
  }
  findings_.Warn(line, text);
}

// A name that no device or program present now has. One that a present
// one nearly has is most likely a slip of the pen, and is never applied:
// a warning. Any other may name one that is plugged in or starts to play
// later: a note, which leaves the file clean.
void WalkReview::ReportAbsent(int line, int section, const std::string& name,
                              const DestinationState& dest) {
  const char* kind =
      section == checked_.programs_section ? "program" : "device";
  for (const std::string& present : NearestNames(name, LineNames(dest), 1)) {
    // Another twin's name ("Speakers (3)" beside "Speakers (2)") names a
    // device of its own, absent now like any other.
    if (NearlySpells(name, present) && !TwinsNames(name, present)) {
      findings_.Warn(line, Quoted(name) + ": no " + kind +
                               " of that name; did you mean " +
                               Quoted(present) + "?");
      return;
    }
  }
  findings_.Add(line, "note: " + Quoted(name) +
                          ": not present now: a run sets it if it is there, "
                          "watch when it arrives");
}

void WalkReview::ReportEntriesNotBegun() {
  for (const auto& [key, stored] : stored_) {
    if (std::find(begun_.begin(), begun_.end(), key) != begun_.end()) {
      continue;
    }
    if (device_ != nullptr &&
        static_cast<std::size_t>(key.first) >= device_->destinations.size()) {
      findings_.Warn(stored.name_line,
                     "section " + std::to_string(key.first) +
                         " has no destination: the device has " +
                         std::to_string(device_->destinations.size()) +
                         "; the entry is passed over");
    } else {
      findings_.Warn(stored.name_line,
                     "the run ends before it comes to this entry");
    }
  }
}

// An entry whose name several lines of its destination share sets the
// first of them. A destination line that stands for one of its sources is
// that source's device, and counts once with it.
void WalkReview::ReportSharedNames() {
  for (const auto& [key, stored] : stored_) {
    const DestinationState* dest = DestinationIn(device_, key.first);
    if (dest == nullptr) continue;
    const std::string name =
        table_.sections[key.first].entries[key.second].name;
    // Each device by the source it is; the destination's own line, where
    // it stands for none, as -1.
    std::vector<std::ptrdiff_t> devices;
    const auto count = [&](const LineState& line, std::ptrdiff_t device) {
      if (line.name != name) return;
      if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
        devices.push_back(device);
      }
    };
    count(dest->line, dest->line_stands_for);
    for (std::size_t s = 0; s < dest->sources.size(); ++s) {
      count(dest->sources[s], static_cast<std::ptrdiff_t>(s));
    }
    if (devices.size() < 2) continue;
    findings_.Warn(stored.name_line,
                   std::to_string(devices.size()) + " lines of destination " +
                       std::to_string(key.first) + " " +
                       Quoted(dest->line.name) + " are named " + Quoted(name) +
                       ": a run sets only the first of them");
  }
}

// `net_effect` with what the run does to the streams of programs whose
// streams differ, each told at the last entry that sets its program.
std::string WalkReview::WithStreams(std::string net_effect) {
  if (device_ == nullptr) return net_effect;
  for (const StreamChange& change :
       StreamChanges(*device_, dry_run_.writes())) {
    int line = 0;
    for (const AppliedEntry& entry : applied_) {
      if (entry.section == change.section && entry.line_id == change.line_id) {
        line = entry.line;
      }
    }
    findings_.Add(line, change.text);
    net_effect = net_effect == "a run changes nothing"
                     ? "a run changes " + change.text
                     : net_effect + "; " + change.text;
  }
  return net_effect;
}
