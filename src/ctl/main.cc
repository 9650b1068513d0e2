// kelvaronctl: lists the sound devices, programs and lines kelvaron sets,
// saves their state as a settings file, checks a settings file against them
// without changing anything, keeps a settings file applied to devices and
// programs that arrive later, and tells which settings file is in force.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ctl/check_settings.h"
#include "ctl/device_state.h"
#include "ctl/kept_entries.h"
#include "ctl/list_mixer.h"
#include "ctl/replace_file.h"
#include "ctl/save_settings.h"
#include "ctl/watch_settings.h"
#include "events/device_events.h"
#include "mixer/mixer_policies.h"
#include "mixer/platform_mixer.h"
#include "notice/desktop_notice.h"
#include "notice/notice_summary_queue.h"
#include "notice/show_error.h"
#include "settings/load_settings.h"
#include "settings/settings_lookup.h"
#include "version.h"

namespace {

constexpr const char* PROGRAM = "kelvaronctl";

void Error(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, text.c_str());
}

bool ReadDevice(DeviceState& state) {
  std::string error;
  if (ReadDeviceState(PlatformMixer(), state, error)) return true;
  Error(error);
  return false;
}

int List(bool with_ids) {
  DeviceState state;
  if (!ReadDevice(state)) return 1;
  std::vector<std::map<std::string, std::string>> ids;
  if (with_ids && (!PlatformMixer().capabilities().lasting_ids ||
                   !PlatformMixer().LastingIds(&ids))) {
    Error(
        "list --ids: the devices' identities cannot be read (they are "
        "the endpoint mixer's)");
    return 1;
  }
  std::fputs(ListMixer(state, with_ids ? &ids : nullptr).c_str(), stdout);
  return 0;
}

// `saved` with the entries of the file at `path` that name devices and
// programs not present now, each told on stderr; false when one of them
// cannot be kept.
bool KeepWhatIsNotPresent(const std::string& path, const DeviceState& state,
                          std::string& saved) {
  auto old = std::make_unique<SettingsTable>();
  // A file that cannot be read has nothing to keep; one read in part keeps
  // what was read.
  NoticeCollector notices;
  LoadSettings(path.c_str(), *old, notices);
  const KeptEntries kept = KeepAbsentEntries(saved, *old, state);
  for (const std::string& message : kept.kept) Error("kept " + message);
  for (const std::string& message : kept.lost) Error("cannot keep " + message);
  saved = kept.text;
  return kept.lost.empty();
}

// `saved` with "H" on the entries that set what a held entry of the file at
// `path` sets: a save keeps what the file holds.
void KeepHeld(const std::string& path, const DeviceState& state,
              std::string& saved) {
  auto old = std::make_unique<SettingsTable>();
  NoticeCollector notices;
  LoadSettings(path.c_str(), *old, notices);
  saved = KeepHeldMarks(saved, *old, state);
}

int Save(const std::string& path, bool only_present) {
  DeviceState state;
  if (!ReadDevice(state)) return 1;
  SavedSettings saved = SaveSettings(state);
  int status = 0;
  for (const std::string& message : saved.unwritable) {
    Error("cannot save " + message);
    status = 1;
  }
  for (const std::string& message : saved.lowered) {
    Error(message);
    status = 1;
  }
  for (const std::string& message : saved.evened) Error(message);
  const bool to_stdout = path == "-";
  bool kept_all = true;
  // Held marks first, so that only the entries written anew are given one;
  // the entries kept below keep their own.
  if (!to_stdout) KeepHeld(path, state, saved.text);
  if (!to_stdout && !only_present && SourcesComeAndGo(state)) {
    kept_all = KeepWhatIsNotPresent(path, state, saved.text);
  }
  if (status == 0) {
    // The file, with what it keeps, must take the device back to this very
    // state.
    for (const std::string& change :
         ChangesOfARun(PlatformMixer(), saved.text)) {
      Error("the saved file would not reproduce the state: " + change);
      status = 1;
    }
  }
  if (!kept_all) status = 1;
  if (to_stdout) {
    std::fwrite(saved.text.data(), 1, saved.text.size(), stdout);
    if (std::fflush(stdout) != 0) {
      Error("standard output: " + std::string(std::strerror(errno)));
      return 1;
    }
    return status;
  }
  std::string error;
  if (!ReplaceWholeFile(path, saved.text, error)) {
    Error(error);
    return 1;
  }
  return status;
}

// The file a command reads when none is named; its path is "" when there is
// none at any place, told on stderr.
SettingsChoice LookedUp(const char* command) {
  const SettingsChoice choice = LookUpSettingsFile();
  if (choice.path.empty()) {
    std::string places;
    for (const std::string& place : choice.followed) {
      places += (places.empty() ? "\"" : "\" nor \"") + place;
    }
    Error(std::string(command) + ": no settings file" +
          (places.empty() ? "" : ": none at " + places + "\"") +
          "; name one, or make one with \"" + PROGRAM + " save\"");
  }
  return choice;
}

// Where `save` with no FILE writes: the user's file, its folder made as
// needed; "" when the user has no place for one, told on stderr.
std::string UsersFile() {
  const std::string path = PlatformSettingsPlaces().user;
  if (path.empty()) {
    Error(
        "save: the user has no place for a settings file (no HOME, no "
        "APPDATA); name a FILE, or - for standard output");
    return "";
  }
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(),
                                      error);
  if (error) {
    Error("save: the folder of \"" + path +
          "\" cannot be made: " + error.message());
    return "";
  }
  return path;
}

int Check(const std::string& path) {
  // Should the sound system stop answering, the check ends at the first
  // wait that runs out, with what the file alone tells printed first: a
  // check always gives its report. Made before the device is asked
  // anything.
  static const std::string unanswered =
      CheckFileAlone(path.c_str(), "the sound system did not answer in time")
          .text;
  SetReportOnUnansweredWait(&unanswered);
  // A device that cannot be read is told by the check itself.
  DeviceState state;
  std::string error;
  CheckedMixer checked;
  if (ReadDeviceState(PlatformMixer(), state, error)) {
    checked = CheckedMixerOf(state);
  }
  const CheckReport report =
      CheckSettings(PlatformMixer(), path.c_str(), checked);
  std::fputs(report.text.c_str(), stdout);
  return report.clean ? 0 : 1;
}

// The desktop notifications of watch's applies, shown on a thread of their
// own: a notification service that does not answer holds up no apply. Never
// destroyed, so that a thread left showing one at the end finds it still.
NoticeSummaryQueue& WatchNotices() {
  static NoticeSummaryQueue* const queue =
      new NoticeSummaryQueue(ShowDesktopNotice);
  return *queue;
}
void ShowWatchNotice(const std::vector<std::string>& notices) {
  WatchNotices().Show(notices);
}

// Watching needs a mixer that knows the devices by name and a source of
// their arrivals: the endpoint mixer. A sound server that is not up yet is
// waited for.
int Watch(const SettingsChooser& choose) {
  if (!EndpointsForWatching()) {
    Error("watching needs the endpoint mixer (a sound server on Linux)");
    return 2;
  }
  std::unique_ptr<DeviceEvents> events = PlatformDeviceEvents();
  std::string failure;
  const int status =
      WatchSettings(PlatformApplyMixer, *events, choose, stdout, failure);
  // What waits for the desktop still has the bound of one notification.
  WatchNotices().Finish(DESKTOP_NOTICE_BOUND);
  if (status != 0) Error("watch: " + failure);
  return status;
}

// The process-wide policies, before anything reaches the mixer. Notices of
// the core, should one be shown outside a check, are lines on stderr, never
// message boxes; those of an apply under watch, where no one may read
// its lines, go to the desktop together as well; a wait for the mixer that runs
// out ends a command, but only fails the apply under way while watching,
// and watching needs what tells it of programs that start to play.
void InstallPolicies(bool watching) {
  SetNoticePresenter(PrintNoticeLine);
  SetNoticeSummaryPresenter(watching ? ShowWatchNotice : nullptr);
  InstallMixerPolicies(watching ? UnansweredWaits::kFailTheOperation
                                : UnansweredWaits::kEndTheRun);
  if (watching) InstallWatchingPolicies();
}

// A word of the command line that no command or option takes: told, with
// the exit status of a command line not understood.
int NotUnderstood(const std::string& word, const CLI::App* command) {
  const bool option = word.size() > 1 && word[0] == '-';
  if (command == nullptr) {
    Error(option
              ? "unknown option \"" + word + "\" (see " + PROGRAM + " --help)"
              : "unknown command \"" + word +
                    "\"; the commands are list, save, check, watch and "
                    "where");
  } else {
    const std::string name = command->get_name();
    Error(name + ": " +
          (option ? "unknown option \"" + word + "\""
                  : "unexpected argument \"" + word + "\"") +
          " (see " + PROGRAM + " " + name + " --help)");
  }
  return 2;
}

// A command that takes a settings file, by default the user's, else the
// machine's.
CLI::App* SettingsFileCommand(CLI::App& app, const char* name,
                              const char* summary, std::string& path,
                              const char* footer) {
  CLI::App* command = app.add_subcommand(name, summary);
  command->add_option("FILE", path,
                      "the settings file (default: the user's, else the "
                      "machine's; named on the first line)");
  command->footer(footer);
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Lists the sound devices, programs and lines that kelvaron sets, "
      "saves their state as a settings file for kelvaron, checks a "
      "settings file against them without changing anything, keeps a "
      "settings file applied to devices and programs that arrive later, "
      "and tells which settings file is in force.",
      PROGRAM};
  app.set_version_flag("--version", KELVARON_VERSION);
  app.require_subcommand(0, 1);
  // Words no command takes are told by name below, not by CLI11.
  app.allow_extras();
  app.footer(
      "Each section of a settings file is one group of lines: \"Playback\" "
      "and \"Recording\" with their devices, \"Applications\" with the "
      "programs playing sound; with a legacy mixer (WINMM or ALSA), the "
      "destinations of mixer device 0 with their source lines. "
      "\"kelvaronctl COMMAND --help\" tells more of a command. Exit status "
      "2: a command line that is not understood.");

  CLI::App* list = app.add_subcommand(
      "list",
      "Show each group of lines and its devices or programs: index, name, "
      "volume, mute, default or selection");
  bool list_ids = false;
  list->add_flag("--ids", list_ids,
                 "Show under each device the identity the system keeps for "
                 "it (its bus path, server name or endpoint ID), to tell "
                 "devices of one name apart");
  list->footer(
      "Names are in quotes, spelled as a settings file must spell them "
      "(without the quotes).");

  std::string save_path;
  bool only_present = false;
  CLI::App* save = app.add_subcommand(
      "save",
      "Write the state of the devices and programs as a settings file for "
      "kelvaron");
  save->add_option("FILE", save_path,
                   "where to write it: - for standard output (default: "
                   "the user's settings file, its folder made as needed)");
  save->add_flag("--only-present", only_present,
                 "write only the devices and programs present now, dropping "
                 "the entries FILE holds for others");
  save->footer(
      "Exits with status 1 after telling on stderr each state a settings "
      "file cannot hold; the rest of the file is written all the same. "
      "Saved over an existing FILE, the entries of devices and programs "
      "not present now are kept, after the present ones, and named on "
      "stderr. The file is replaced whole or not at all.");

  std::string check_path;
  CLI::App* check = SettingsFileCommand(
      app, "check",
      "Tell what kelvaron would do with a settings file, without changing "
      "any device",
      check_path,
      "Prints one line per finding, FILE:LINE: ..., then what a run "
      "changes in the end; exits with status 0 only when kelvaron would do "
      "exactly what the file says, with no warning and no notice.");

  std::string watch_path;
  CLI::App* watch = SettingsFileCommand(
      app, "watch",
      "Apply a settings file, then again to each device or program that "
      "arrives, for as long as it runs",
      watch_path,
      "Prints one line per apply: the time, the device, and the "
      "entries applied or the notices. It waits for a sound server that is "
      "not up yet, and says when the server goes and comes back. SIGINT "
      "and SIGTERM end it with status 0; a source of device events that "
      "fails ends it with status 1 and a line saying what failed; with a "
      "mixer other than the endpoint mixer it exits with status 2.");

  CLI::App* where = app.add_subcommand(
      "where",
      "Print the settings file that is in force: the user's, else the "
      "machine's");
  where->footer(
      "Prints the file's path alone on its line, the one check and watch "
      "read with no FILE, and exits with status 0; with no file at any "
      "place, says where it looked on stderr and exits with status 1. "
      "The logon starters run kelvaron with the file it prints.");

  for (CLI::App* command : {list, save, check, watch, where}) {
    command->allow_extras();
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  if (!app.remaining().empty()) {
    return NotUnderstood(app.remaining().front(), nullptr);
  }
  for (CLI::App* command : {list, save, check, watch, where}) {
    if (*command && !command->remaining().empty()) {
      return NotUnderstood(command->remaining().front(), command);
    }
  }
  InstallPolicies(watch->parsed());
  if (*save) {
    if (save_path.empty()) {
      save_path = UsersFile();
      if (save_path.empty()) return 1;
      Error("saving the user's file \"" + save_path + "\"");
    }
    return Save(save_path, only_present);
  }
  if (*check) {
    if (check_path.empty()) {
      const SettingsChoice choice = LookedUp("check");
      if (choice.path.empty()) return 1;
      check_path = choice.path;
      std::printf("settings file \"%s\" (%s)\n", check_path.c_str(),
                  WhoseFile(choice));
    }
    return Check(check_path);
  }
  if (*watch) {
    if (watch_path.empty()) return Watch(LookUpSettingsFile);
    SettingsChoice named;
    named.path = watch_path;
    named.followed = {watch_path};
    return Watch([&named] { return named; });
  }
  if (*where) {
    const SettingsChoice choice = LookedUp("where");
    if (choice.path.empty()) return 1;
    std::printf("%s\n", choice.path.c_str());
    if (std::fflush(stdout) != 0) {
      Error("standard output: " + std::string(std::strerror(errno)));
      return 1;
    }
    return 0;
  }
  if (*list) return List(list_ids);
  Error("a command is required: list, save, check, watch or where (see " +
        std::string(PROGRAM) + " --help)");
  return 2;
}
