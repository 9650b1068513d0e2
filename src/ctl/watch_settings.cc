#include "ctl/watch_settings.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ctl/quoted_name.h"
#include "mixer/apply_settings.h"
#include "notice/notice_reporter.h"
#include "notice/show_error.h"
#include "settings/entries_naming.h"
#include "settings/load_settings.h"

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
  void EntryMatched(const MixerLine&) override {
    const LineEntry& e = table_.sections[section_].entries[entry_];
    std::string text = Quoted(e.name) + " " + e.level;
    if (e.mode == MODE_MUTE) text += ",M";
    if (e.mode == MODE_SELECT) text += ",S";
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

std::string Now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  // One thread: localtime's shared result is safe here.
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  }
  return text;
}

class Watcher {
 public:
  Watcher(MixerApi& mixer, const char* path, std::FILE* out)
      : mixer_(mixer), path_(path), out_(out) {}

  // The whole file, as a run applies it.
  void ApplyWhole(const char* why) {
    NoticeCollector notices;
    auto table = std::make_unique<SettingsTable>();
    LoadSettings(path_, *table, notices);
    Apply(why, *table, notices);
  }

  // The entries that name `name` in the section of `flow`.
  void ApplyArrival(Flow flow, const std::string& name) {
    // The endpoint mixer's destination of that direction, and its section.
    const std::uint32_t section = DestinationOf(flow);
    const char* line_name = ENDPOINT_DESTINATION_NAMES[section];
    const std::string event_text =
        std::string(line_name) + " " + Quoted(name) + " arrived";
    NoticeCollector notices;
    auto file = std::make_unique<SettingsTable>();
    LoadSettings(path_, *file, notices);
    auto table = std::make_unique<SettingsTable>();
    // A device named like its destination's line cannot be told apart from
    // the line by name: the walk would give its entries to the default.
    if (name != line_name) {
      EntriesNaming(*file, section, name.c_str(), *table);
    }
    Apply(event_text, *table, notices);
  }

 private:
  // Runs the walk over `table`, unless it holds nothing, and reports what
  // it applied, with the loader's notices and its own.
  void Apply(const std::string& event_text, const SettingsTable& table,
             NoticeCollector& notices) {
    AppliedEntries applied(table);
    if (!IsEmpty(table)) ApplySettings(mixer_, table, notices, &applied);
    Report(event_text, applied.applied(), notices.notices());
  }

  void Report(const std::string& event_text,
              const std::vector<std::string>& applied,
              const std::vector<std::string>& notices) {
    std::string line = Now() + " " + event_text + ":";
    if (applied.empty() && notices.empty()) line += " nothing to apply";
    for (std::size_t i = 0; i < applied.size(); ++i) {
      line += (i == 0 ? " " : "; ") + applied[i];
    }
    for (const std::string& notice : notices) {
      line += std::string(" [") + NOTICE_CAPTION + ": " + notice + "]";
    }
    line += "\n";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
  }

  MixerApi& mixer_;
  const char* path_;
  std::FILE* out_;
};

}  // namespace

int WatchSettings(MixerApi& mixer, DeviceEvents& events, const char* path,
                  std::FILE* out) {
  Watcher watcher(mixer, path, out);
  watcher.ApplyWhole("started, the whole file");
  for (;;) {
    const DeviceEvent event = events.Next();
    switch (event.kind) {
      case DeviceEvent::Kind::kArrived:
        watcher.ApplyArrival(event.flow, event.name);
        break;
      case DeviceEvent::Kind::kSystemBack:
        watcher.ApplyWhole("sound server back, the whole file");
        break;
      case DeviceEvent::Kind::kStop: return 0;
    }
  }
}
