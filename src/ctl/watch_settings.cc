#include "ctl/watch_settings.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ctl/quoted_name.h"
#include "ctl/retried_applies.h"
#include "events/settings_file/settings_file_watch.h"
#include "mixer/apply_settings.h"
#include "mixer/endpoints/endpoint_model.h"
#include "mixer/endpoints/program_model.h"
#include "mixer/forwarding_mixer.h"
#include "mixer/mixer_codes.h"
#include "notice/notice_log.h"
#include "notice/notice_reporter.h"
#include "notice/notice_texts.h"
#include "notice/show_error.h"
#include "settings/entries_naming.h"
#include "settings/entry_meaning.h"
#include "settings/load_settings.h"
#include "settings/settings_lookup.h"

namespace {

bool IsEmpty(const SettingsTable& table) {
  for (const SettingsSection& section : table.sections) {
    if (section.count > 0) return false;
  }
  return true;
}

// The entries the walk wrote, as "name level[,mark]".
class AppliedEntries : public WalkObserver {
 public:
  explicit AppliedEntries(const SettingsTable& table) : table_(table) {}

  void EntryBegins(std::uint32_t section, std::int32_t entry) override {
    section_ = section;
    entry_ = entry;
  }
  void EntryMatched(const MixerLine&, const EntryMeaning&) override {
    const LineEntry& e = table_.sections[section_].entries[entry_];
    std::string text = Quoted(e.name) + " " + e.level;
    if (e.mode == MODE_MUTE) text += ",M";
    if (e.mode == MODE_SELECT) text += ",S";
    if (e.mode == MODE_COMMUNICATIONS) text += ",C";
    applied_.push_back(std::move(text));
  }
  void EntryEnds() override {}

  const std::vector<std::string>& applied() const { return applied_; }

 private:
  const SettingsTable& table_;
  std::uint32_t section_ = 0;
  std::int32_t entry_ = 0;
  std::vector<std::string> applied_;
};

// Passes every call on, and keeps the handles that are open, so that what a
// walk leaves open (one that stops or fails after the open) can be closed.
class OpenHandles : public ForwardingMixer {
 public:
  using ForwardingMixer::ForwardingMixer;

  std::uint32_t Open(std::uint32_t device_id, MixerHandle* handle) override {
    const std::uint32_t result = ForwardingMixer::Open(device_id, handle);
    if (result == MIXER_OK) open_.push_back(*handle);
    return result;
  }
  std::uint32_t Close(MixerHandle handle) override {
    const std::uint32_t result = ForwardingMixer::Close(handle);
    if (result == MIXER_OK) std::erase(open_, handle);
    return result;
  }

  // Closes what is still open; false when a close failed.
  bool CloseLeftOpen() {
    bool closed = true;
    for (MixerHandle handle : std::exchange(open_, {})) {
      closed = ForwardingMixer::Close(handle) == MIXER_OK && closed;
    }
    return closed;
  }

 private:
  std::vector<MixerHandle> open_;
};

std::string Now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  // localtime's result is shared by the whole process; only this thread
  // asks for it.
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  }
  return text;
}

// The applies of one watch, each through a mixer of its own, from the
// file as last read whole. Each returns false when the sound system left it
// unanswered: it is to be tried again (`again`), and only its first try
// prints a line until one is answered.
class Applies {
 public:
  Applies(const ApplyMixer& mixer_for, const DeviceEvents& events,
          std::string path, std::FILE* out)
      : mixer_for_(mixer_for),
        events_(events),
        path_(std::move(path)),
        out_(out) {}

  // Reads the file at `path` from now on ("" for none at all: nothing is
  // applied, and nothing told).
  void SwitchTo(std::string path) {
    path_ = std::move(path);
    file_.reset();
    unreadable_ = false;
  }
  bool HasFile() const { return !path_.empty(); }

  // Whether the file's changes are told (kFileChanged); when not, each
  // apply reads it again.
  void Following(bool following) { following_ = following; }

  // The whole file, as a run applies it.
  bool ApplyWhole(const std::string& why, bool again = false) {
    if (!HasFile()) return true;
    NoticeCollector notices;
    if (!following_ || file_ == nullptr) Read(notices);
    return Apply(why, nullptr, *file_, notices, again);
  }

  // The file changed and has been still since: read once, and applied
  // whole. One that cannot be opened (gone, say) leaves the last one read
  // in force, told once until it is back. False when the sound system left
  // the apply unanswered, with `why` its line, for its tries again
  // (ApplyWhole); `why` stays empty when nothing was applied.
  bool FileChanged(std::string& why) {
    if (!HasFile()) return true;
    NoticeCollector notices;
    auto table = std::make_unique<SettingsTable>();
    LoadSettings(path_.c_str(), *table, notices);
    if (CannotBeOpened(notices)) {
      if (!unreadable_) {
        Report("settings file cannot be read, the last one read stays in force",
               {}, notices.notices(), "");
      }
      unreadable_ = true;
      return true;
    }
    file_ = std::move(table);
    why = std::exchange(unreadable_, false)
              ? "settings file back, the whole file"
              : "settings file changed, the whole file";
    return Apply(why, nullptr, *file_, notices, false);
  }

  // The entries that name `endpoint` (by any of its twins' names) or a
  // program, for a stream of it, in the section of its destination.
  bool ApplyArrival(const EndpointLine& endpoint, bool again = false) {
    if (!HasFile()) return true;
    const std::uint32_t section = endpoint.destination;
    const char* line_name = EndpointMixerDestinationName(section);
    const std::string event_text =
        std::string(line_name) + " " + Quoted(endpoint.name) +
        (section == APPLICATIONS_DESTINATION             ? " started playing"
         : section == RECORDING_APPLICATIONS_DESTINATION ? " started recording"
                                                         : " arrived");
    NoticeCollector notices;
    if (!following_ || file_ == nullptr) Read(notices);
    auto table = std::make_unique<SettingsTable>();
    // A device named like its destination's line cannot be told apart from
    // the line by name: the walk would give its entries to the default.
    if (endpoint.name != line_name) {
      // The entries that name it, read as the mixer's view for the arrival
      // has the lines: for a device, those of all its twins (the view has it
      // alone among them, under the name of its number); for a program, its
      // entries, "PROGRAM > DEVICE" ones too.
      const bool programs = IsProgramsDestination(section);
      EntryDestination arriving;
      arriving.holds_programs = programs;
      arriving.holds = [&](std::string_view name) {
        if (programs) {
          return name == endpoint.name ? HeldLine::kProgram : HeldLine::kNone;
        }
        return IsTwinName(endpoint.name, std::string(name)) ? HeldLine::kLine
                                                            : HeldLine::kNone;
      };
      EntriesNaming(
          *file_, static_cast<int>(section),
          [&](const char* name) { return MeaningOf(name, arriving).present; },
          *table);
      // A device also takes the programs sent to it: their streams already
      // playing (or recording) move to it (the view has it under the name
      // of its number among its twins, and the programs).
      if (!programs) {
        EntriesNaming(
            *file_, static_cast<int>(ProgramsDestinationOf(endpoint.flow)),
            [&](const char* name) {
              const EntryMeaning meaning = MeaningOf(name, true);
              return !meaning.device.empty() &&
                     IsTwinName(endpoint.name, std::string(meaning.device));
            },
            *table);
      }
    }
    return Apply(event_text, &endpoint, *table, notices, again);
  }

  // A line of its own, for what is not an apply.
  void Tell(const std::string& text) {
    const std::string line = Now() + " " + text + "\n";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
  }

 private:
  static bool CannotBeOpened(const NoticeCollector& notices) {
    return notices.notices() == std::vector<std::string>{NOTICE_FOPEN};
  }

  // Reads the file, with its notices, for the applies from now on.
  void Read(NoticeCollector& notices) {
    file_ = std::make_unique<SettingsTable>();
    LoadSettings(path_.c_str(), *file_, notices);
    unreadable_ = CannotBeOpened(notices);
  }

  // Runs the walk over `table`, unless it holds nothing, and reports what
  // it applied, with the loader's notices and its own. What the walk left
  // open is closed, so the next apply finds the device closed.
  bool Apply(const std::string& event_text, const EndpointLine* arrival,
             const SettingsTable& table, NoticeCollector& notices, bool again) {
    AppliedEntries applied(table);
    bool unanswered = false;
    if (!IsEmpty(table)) {
      std::unique_ptr<MixerApi> mixer = mixer_for_(arrival);
      {
        OpenHandles handles(*mixer);
        ApplySettings(handles, table, notices, &applied);
        if (!handles.CloseLeftOpen()) notices.Notice(NOTICE_CLOSE);
      }
      unanswered = mixer->capabilities().retries && mixer->Unanswered();
      if (!mixer->capabilities().retries && !told_no_retries_) {
        Tell(
            "the sound system does not tell an apply it leaves unanswered: "
            "none is tried again");
        told_no_retries_ = true;
      }
    }
    // Cut short by a signal to stop: watch ends, with nothing to tell.
    if (unanswered && events_.StopAsked()) return false;
    // The apply's notices together, as a run's are, with each line
    // printed: the first try of one left unanswered, and its outcome, but
    // not every try between (a frozen server would raise one at each).
    if (unanswered) {
      if (!again) {
        Report(event_text, applied.applied(), notices.notices(),
               "; the sound server did not answer, trying again");
        ShowNoticeSummary(notices.notices());
      }
      return false;
    }
    // An arrival tried again that finds nothing of its entries: the device
    // or the program has gone meanwhile.
    const bool gone = again && arrival != nullptr &&
                      applied.applied().empty() && notices.notices().empty();
    Report(again ? event_text + ", tried again" : event_text, applied.applied(),
           notices.notices(), gone ? " gone meanwhile" : "");
    ShowNoticeSummary(notices.notices());
    return true;
  }

  void Report(const std::string& event_text,
              const std::vector<std::string>& applied,
              const std::vector<std::string>& notices,
              const std::string& ending) {
    std::string line = Now() + " " + event_text + ":";
    if (applied.empty() && notices.empty() && ending.empty()) {
      line += " nothing to apply";
    }
    for (std::size_t i = 0; i < applied.size(); ++i) {
      line += (i == 0 ? " " : "; ") + applied[i];
    }
    for (const std::string& notice : notices) {
      line += std::string(" [") + NOTICE_CAPTION + ": " + notice + "]";
      // Also where failures are collected: watch's own lines may go nowhere.
      LogNotice(notice.c_str());
    }
    line += ending + "\n";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
  }

  const ApplyMixer& mixer_for_;
  const DeviceEvents& events_;
  std::string path_;
  std::FILE* out_;
  bool following_ = false;
  std::unique_ptr<SettingsTable> file_;  // as last read whole
  bool unreadable_ = false;              // the last read found no file to open
  bool told_no_retries_ = false;         // that the system cannot have them
};

// The files one watch follows: the one it reads, and those that would be
// read instead should they appear (the user's, over the machine's).
class FollowedFiles {
 public:
  FollowedFiles(DeviceEvents& events, Applies& applies)
      : events_(events), applies_(applies) {}

  void Follow(const SettingsChoice& choice) {
    watches_.clear();
    bool chosen_followed = choice.path.empty();
    std::string not_followed;
    for (const std::string& path : choice.followed) {
      std::string failure;
      auto watch = FollowSettingsFile(path, events_, failure);
      if (path == choice.path) {
        chosen_followed = watch != nullptr;
        not_followed = failure;
      }
      if (watch != nullptr) watches_.push_back(std::move(watch));
    }
    applies_.Following(chosen_followed);
    if (!chosen_followed) {
      applies_.Tell("the settings file is not followed (" + not_followed +
                    "): it is read again for each apply");
    }
  }

 private:
  DeviceEvents& events_;
  Applies& applies_;
  std::vector<std::unique_ptr<SettingsFileWatch>> watches_;
};

// The places waited for, as a line tells them: "A" or "B".
std::string Places(const std::vector<std::string>& paths) {
  std::string text;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) text += i + 1 == paths.size() ? " or " : ", ";
    text += "\"" + paths[i] + "\"";
  }
  return text;
}

// What a line says of the file chosen: its path, and whose it is.
std::string Naming(const SettingsChoice& choice) {
  return "\"" + choice.path + "\" (" + WhoseFile(choice) + ")";
}

}  // namespace

int WatchSettings(const ApplyMixer& mixer_for, DeviceEvents& events,
                  const char* path, std::FILE* out, std::string& failure) {
  SettingsChoice named;
  named.path = path;
  named.followed = {path};
  return WatchSettings(
      mixer_for, events, [&named] { return named; }, out, failure);
}

int WatchSettings(const ApplyMixer& mixer_for, DeviceEvents& events,
                  const SettingsChooser& choose, std::FILE* out,
                  std::string& failure) {
  // Listening before the first apply: a device that arrives while it
  // runs is applied after it.
  if (!events.Start(failure)) return 1;
  SettingsChoice choice = choose();
  Applies applies(mixer_for, events, choice.path, out);
  // A file looked up is named first; with none, what is waited for.
  if (choice.owner == SettingsOwner::kNone) {
    applies.Tell("no settings file yet, waiting for one at " +
                 Places(choice.followed));
  } else if (choice.owner != SettingsOwner::kNamed) {
    applies.Tell("settings file " + Naming(choice));
  }
  // Following the file from before its first reading, so that no change
  // is missed.
  FollowedFiles followed(events, applies);
  followed.Follow(choice);
  RetriedApplies retries;
  // Applies the whole file, and plans it again if it went unanswered; a
  // whole file planned before is superseded.
  const auto apply_whole = [&](const std::string& why) {
    retries.DropWhole();
    if (!applies.ApplyWhole(why)) retries.Add(std::nullopt, why);
  };
  // Nothing is tried again while the system is known to be gone.
  bool system_up = events.SystemAnswered();
  bool applied_whole = system_up;
  if (system_up) {
    apply_whole("started, the whole file");
  } else {
    applies.Tell("started, waiting for the sound server");
  }
  for (;;) {
    DeviceEvent event = system_up && !retries.empty()
                            ? events.NextBefore(retries.Due())
                            : events.Next();
    switch (event.kind) {
      case DeviceEvent::Kind::kArrived:
        if (!applies.ApplyArrival(event.line)) {
          retries.Add(event.line, "");
        }
        break;
      case DeviceEvent::Kind::kSystemBack:
        system_up = true;
        retries.SystemBack();
        apply_whole(applied_whole ? "sound server back, the whole file"
                                  : "sound server up, the whole file");
        applied_whole = true;
        break;
      case DeviceEvent::Kind::kSystemGone:
        system_up = false;
        applies.Tell("sound server gone, waiting for it");
        break;
      case DeviceEvent::Kind::kIdle:
        // One at a time: what came meanwhile (SIGTERM above all) is looked
        // at before the next, each of which may wait out its bound.
        if (std::optional<RetriedApplies::Retry> retry =
                retries.TakeFirstDue()) {
          const bool answered =
              retry->arrival ? applies.ApplyArrival(*retry->arrival, true)
                             : applies.ApplyWhole(retry->why, true);
          if (!answered) retries.Again(std::move(*retry));
        }
        break;
      case DeviceEvent::Kind::kFileChanged: {
        // A file that appears at a place before the one read, or the one
        // read gone with another behind it: the choice is made again.
        SettingsChoice now = choose();
        if (now.path != choice.path) {
          choice = std::move(now);
          applies.SwitchTo(choice.path);
          followed.Follow(choice);
          if (choice.path.empty()) {
            retries.DropWhole();
            applies.Tell("no settings file now, waiting for one at " +
                         Places(choice.followed));
          } else if (system_up) {
            apply_whole("settings file now " + Naming(choice) +
                        ", the whole file");
          }
          break;
        }
        std::string why;
        const bool answered = applies.FileChanged(why);
        if (!why.empty()) {
          retries.DropWhole();
          if (!answered) retries.Add(std::nullopt, why);
        }
        break;
      }
      case DeviceEvent::Kind::kStop: return 0;
      case DeviceEvent::Kind::kFailed:
        failure = std::move(event.failure);
        return 1;
    }
  }
}
