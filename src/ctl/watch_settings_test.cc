// watch over endpoints held in memory and a source of events that follows a
// script: what each apply prints, what reaches which endpoint, and
// the exit status.
#include "ctl/watch_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "events/settings_file/settings_file_watch.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/forwarding_mixer.h"
#include "mixer/mixer_codes.h"
#include "notice/show_error.h"
#include "support/described_system.h"
#include "support/test_file_path.h"

namespace {

// One thing that happens, in the order of the script.
struct Step {
  enum Kind {
    kArrive,      // an endpoint named `name` comes, and is told
    kPlays,       // a stream of program `name` begins, and is told
    kUserSets,    // the user sets the first stream of program `name`, or
                  // else the first endpoint named so
    kSystemBack,  // the sound system is back
    kSystemGone,  // the sound system went
    kNotUp,       // first: the system did not answer as the source started
    kUnanswered,  // the system leaves the next `volume` starts unanswered
    kStartsUnanswered,  // first: the same, from the first apply on
    kGoes,              // the endpoint named `name` goes
    kIdle,              // the time asked for passes without an event
    kStop,              // SIGTERM
    kFail,              // the source fails, as `name` says
    // The settings file: saved by a rename with `name` as its text, written
    // in place in two parts 50 ms apart, or removed; then the change the
    // file's watch posts is told.
    kSaves,
    kWritesInParts,
    kRemoves,
  };
  Kind kind;
  const char* name = "";
  std::uint32_t volume = 0;
  // An arrival that comes while the first apply runs, once it has
  // described the endpoints; others come when the next event is asked for.
  bool during_first_apply = false;
};

// Endpoints in memory that can be made to take an arrival part-way through
// the first apply, and to leave starts unanswered.
class ScriptedSystem : public DescribedSystem {
 public:
  ScriptedSystem() { capabilities_.retries = true; }
  bool Start() override {
    unanswered_ = unanswered_starts > 0;
    if (!unanswered_) return DescribedSystem::Start();
    --unanswered_starts;
    return false;
  }
  bool Unanswered() const override { return unanswered_; }
  bool Describe(std::vector<EndpointFacts>* facts) override {
    const bool described = DescribedSystem::Describe(facts);
    if (described_++ == 0 && on_first_describe) on_first_describe();
    return described;
  }
  std::function<void()> on_first_describe;
  int unanswered_starts = 0;

 private:
  int described_ = 0;
  bool unanswered_ = false;
};

// The source of events: it hears of an arrival only once started, as a
// subscription would.
class ScriptedEvents : public DeviceEvents {
 public:
  ScriptedEvents(ScriptedSystem& system, std::vector<Step> script,
                 std::string start_failure, std::string path)
      : system_(system),
        script_(script.begin(), script.end()),
        start_failure_(std::move(start_failure)),
        path_(std::move(path)) {
    for (const Step& step : script_) {
      if (step.during_first_apply) {
        system_.on_first_describe = [this, step] { Happen(step); };
      }
    }
    if (!script_.empty() && script_.front().kind == Step::kNotUp) {
      answered_ = false;
      script_.pop_front();
    }
    if (!script_.empty() && script_.front().kind == Step::kStartsUnanswered) {
      system_.unanswered_starts = static_cast<int>(script_.front().volume);
      script_.pop_front();
    }
  }

  bool SystemAnswered() const override { return answered_; }
  bool StopAsked() const override { return false; }

  DeviceEvent NextBefore(std::chrono::steady_clock::time_point until) override {
    // What happens in the system meanwhile, before the time passes.
    while (!script_.empty() && (script_.front().kind == Step::kGoes ||
                                script_.front().kind == Step::kUserSets ||
                                script_.front().kind == Step::kUnanswered)) {
      Happen(script_.front());
      script_.pop_front();
    }
    if (!script_.empty() && script_.front().kind == Step::kIdle) {
      script_.pop_front();
      // A little past it, as on a busy machine: whatever was planned
      // close after is due as well.
      std::this_thread::sleep_until(until + std::chrono::milliseconds(150));
      DeviceEvent idle;
      idle.kind = DeviceEvent::Kind::kIdle;
      return idle;
    }
    return Next();
  }

  bool Start(std::string& failure) override {
    failure = start_failure_;
    started_ = failure.empty();
    return started_;
  }

  DeviceEvent Next() override {
    while (told_.empty()) {
      if (script_.empty()) {
        ADD_FAILURE() << "the script ran out";
        return DeviceEvent{};
      }
      const Step step = script_.front();
      script_.pop_front();
      if (step.during_first_apply) continue;
      if (step.kind == Step::kIdle) {
        ADD_FAILURE() << "waited without a bound for an apply to try";
        return DeviceEvent{};
      }
      DeviceEvent event = Happen(step);
      if (step.kind != Step::kArrive && step.kind != Step::kPlays &&
          step.kind != Step::kUserSets && step.kind != Step::kUnanswered &&
          step.kind != Step::kGoes) {
        return event;
      }
    }
    DeviceEvent event = told_.front();
    told_.pop_front();
    return event;
  }

  void Post(DeviceEvent event) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(event));
    posted_changed_.notify_all();
  }

 private:
  DeviceEvent Happen(const Step& step) {
    DeviceEvent event;
    switch (step.kind) {
      case Step::kArrive: {
        system_.Add(Flow::kPlayback, step.name);
        event.kind = DeviceEvent::Kind::kArrived;
        event.line = LineOfEndpoint(system_.endpoints.back().facts);
        if (started_) told_.push_back(event);
        break;
      }
      case Step::kPlays: {
        system_.AddStream(step.name);
        event.kind = DeviceEvent::Kind::kArrived;
        event.line = LineOfStream(system_.streams.back().facts);
        if (started_) told_.push_back(event);
        break;
      }
      case Step::kUserSets: UserSets(step.name, step.volume); break;
      case Step::kSystemBack:
        event.kind = DeviceEvent::Kind::kSystemBack;
        break;
      case Step::kSaves: {
        const std::string saved = path_ + ".new";
        std::ofstream(saved, std::ios::binary) << step.name;
        std::rename(saved.c_str(), path_.c_str());
        event = Posted();
        break;
      }
      case Step::kWritesInParts: {
        const std::string text = step.name;
        std::ofstream file(path_, std::ios::binary);
        file << text.substr(0, text.size() / 2) << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        file << text.substr(text.size() / 2);
        file.close();
        event = Posted();
        // Told once, when the file is whole.
        std::unique_lock<std::mutex> lock(mutex_);
        EXPECT_FALSE(posted_changed_.wait_for(lock, 3 * SETTLE_TIME, [&] {
          return !posted_.empty();
        })) << "a second change was told";
        break;
      }
      case Step::kRemoves:
        std::remove(path_.c_str());
        event = Posted();
        break;
      case Step::kSystemGone:
        event.kind = DeviceEvent::Kind::kSystemGone;
        break;
      case Step::kUnanswered:
        system_.unanswered_starts = static_cast<int>(step.volume);
        break;
      case Step::kGoes:
        std::erase_if(system_.endpoints, [&](const DescribedEndpoint& e) {
          return e.facts.name == step.name;
        });
        break;
      case Step::kNotUp:
      case Step::kStartsUnanswered:
      case Step::kIdle: ADD_FAILURE() << "a step out of place"; break;
      case Step::kStop: event.kind = DeviceEvent::Kind::kStop; break;
      case Step::kFail:
        event.kind = DeviceEvent::Kind::kFailed;
        event.failure = step.name;
        break;
    }
    return event;
  }

  // The next event posted by the file's watch (a kStop when none comes).
  DeviceEvent Posted() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!posted_changed_.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return !posted_.empty(); })) {
      ADD_FAILURE() << "the change of the file was not told";
      return DeviceEvent{};
    }
    DeviceEvent event = std::move(posted_.front());
    posted_.pop_front();
    return event;
  }

  void UserSets(const char* name, std::uint32_t volume) {
    for (DescribedStream& s : system_.streams) {
      if (s.facts.program != name) continue;
      s.facts.level = volume;
      return;
    }
    system_[name].volume = volume;
  }

  ScriptedSystem& system_;
  std::deque<Step> script_;
  std::string start_failure_;
  std::string path_;
  bool started_ = false;
  bool answered_ = true;
  std::deque<DeviceEvent> told_;
  std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::deque<DeviceEvent> posted_;  // by the file's watch
};

// An apply's mixer whose k-th query of a source line, counted over
// the whole watch, fails: the walk stops there and leaves the device open.
class FailingLineQuery : public ForwardingMixer {
 public:
  FailingLineQuery(std::unique_ptr<MixerApi> mixer, int& queries, int fail_at)
      : ForwardingMixer(*mixer),
        mixer_(std::move(mixer)),
        queries_(queries),
        fail_at_(fail_at) {}

  std::uint32_t GetLineInfo(MixerHandle handle, MixerLine* line,
                            std::uint32_t flags) override {
    if ((flags & MIXER_GETLINEINFOF_SOURCE) != 0 && ++queries_ == fail_at_) {
      return MIXER_FAILED;
    }
    return ForwardingMixer::GetLineInfo(handle, line, flags);
  }

 private:
  std::unique_ptr<MixerApi> mixer_;
  int& queries_;
  int fail_at_;
};

struct Case {
  const char* what;
  const char* settings;
  std::vector<Step> script;
  // What the source says when it cannot start; empty when it can.
  std::string start_failure;
  // The k-th query of a source line fails (0: none does).
  int fail_line_query = 0;
  int status;
  std::string failure;
  // Each line printed, after its time.
  std::vector<std::string> lines;
  // The volume each endpoint or stream ends with, by identifier.
  std::map<std::string, std::uint32_t> volumes;
};

// Every case starts with "Speakers" (the default) and a first "Desk".
const char kSettings[] =
    "[Playback]\nPlayback\n1000\nDesk\n40000\nHeadset\n20000,S\n";

TEST(WatchSettingsTest, Script) {
  const Case cases[] = {
      {"a device named in the file arrives",
       kSettings,
       {{Step::kArrive, "Headset"}, {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(Playback "Headset" arrived: "Headset" 20000,S)"},
       {{"id-Speakers", 1000}, {"id-Desk", 40000}, {"id-Headset", 20000}}},
      // The second is "Desk (2)": it gets that entry, and the first keeps
      // what the user set.
      {"a device sharing its name with one present arrives",
       "[Playback]\nPlayback\n1000\nDesk\n40000\nDesk (2)\n30000\n",
       {{Step::kUserSets, "Desk", 65535},
        {Step::kArrive, "Desk"},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"x(Playback "Desk" arrived: "Desk (2)" 30000)x"},
       {{"id-Speakers", 1000}, {"id-Desk", 65535}, {"id-Desk+", 30000}}},
      {"a device arrives during the first apply",
       kSettings,
       {{Step::kArrive, "Headset", 0, true}, {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(Playback "Headset" arrived: "Headset" 20000,S)"},
       {{"id-Speakers", 1000}, {"id-Desk", 40000}, {"id-Headset", 20000}}},
      {"a walk that stopped, then an arrival",
       kSettings,
       {{Step::kArrive, "Headset"}, {Step::kStop}},
       "",
       1,  // the first source of "Playback", looked at for "Desk"
       0,
       "",
       {R"(started, the whole file: "Playback" 1000 [Kelvaron: mixerGetLineInfo error])",
        R"(Playback "Headset" arrived: "Headset" 20000,S)"},
       {{"id-Speakers", 1000}, {"id-Desk", MAX_LEVEL}, {"id-Headset", 20000}}},
      {"the system back",
       kSettings,
       {{Step::kUserSets, "Desk", 2}, {Step::kSystemBack}, {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(sound server back, the whole file: "Playback" 1000; "Desk" 40000)"},
       {{"id-Speakers", 1000}, {"id-Desk", 40000}}},
      {"a program that starts to play",
       "[Playback]\nDesk\n40000\n[Recording]\n[Applications]\n"
       "Player\n20000,M\nOther\n1\n",
       {{Step::kUserSets, "Player", 65535},
        {Step::kPlays, "Player"},
        {Step::kPlays, "Stranger"},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Desk" 40000; "Player" 20000,M)",
        R"(Applications "Player" started playing: "Player" 20000,M)",
        R"(Applications "Stranger" started playing: nothing to apply)"},
       // The stream already playing keeps what the user set.
       {{"stream-1", 65535}, {"stream-2", 20000}, {"stream-3", MAX_LEVEL}}},
      {"the file saved by a rename, then an arrival",
       kSettings,
       {{Step::kSaves, "[Playback]\nPlayback\n2000\nHeadset\n30000\n"},
        {Step::kArrive, "Headset"},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(settings file changed, the whole file: "Playback" 2000)",
        R"(Playback "Headset" arrived: "Headset" 30000)"},
       {{"id-Speakers", 2000}, {"id-Desk", 40000}, {"id-Headset", 30000}}},
      {"the file written in place in two parts",
       kSettings,
       {{Step::kWritesInParts, "[Playback]\nPlayback\n3000\nDesk\n30000\n"},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(settings file changed, the whole file: "Playback" 3000; "Desk" 30000)"},
       {{"id-Speakers", 3000}, {"id-Desk", 30000}}},
      {"the file goes away, an arrival, the file back",
       kSettings,
       {{Step::kRemoves},
        {Step::kArrive, "Headset"},
        {Step::kSaves, "[Playback]\nHeadset\n10\n"},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        "settings file cannot be read, the last one read stays in force: "
        "[Kelvaron: fopen error]",
        R"(Playback "Headset" arrived: "Headset" 20000,S)",
        R"(settings file back, the whole file: "Headset" 10)"},
       {{"id-Speakers", 1000}, {"id-Desk", 40000}, {"id-Headset", 10}}},
      {"the system not up at start, then up, gone and back",
       kSettings,
       {{Step::kNotUp},
        {Step::kSystemBack},
        {Step::kUserSets, "Desk", 2},
        {Step::kSystemGone},
        {Step::kSystemBack},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {"started, waiting for the sound server",
        R"(sound server up, the whole file: "Playback" 1000; "Desk" 40000)",
        "sound server gone, waiting for it",
        R"(sound server back, the whole file: "Playback" 1000; "Desk" 40000)"},
       {{"id-Speakers", 1000}, {"id-Desk", 40000}}},
      {"an arrival left unanswered twice, then answered",
       kSettings,
       {{Step::kUnanswered, "", 2},
        {Step::kArrive, "Headset"},
        {Step::kIdle},
        {Step::kIdle},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(Playback "Headset" arrived: [Kelvaron: mixerGetNumDevs error]; the sound server did not answer, trying again)",
        R"(Playback "Headset" arrived, tried again: "Headset" 20000,S)"},
       {{"id-Headset", 20000}}},
      {"two tries due at once, SIGTERM after the first",
       "[Playback]\nHeadset\n20000\nPhones\n30000\n",
       {{Step::kUnanswered, "", 2},
        {Step::kArrive, "Headset"},
        {Step::kArrive, "Phones"},
        {Step::kIdle},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {"started, the whole file: nothing to apply",
        R"(Playback "Headset" arrived: [Kelvaron: mixerGetNumDevs error]; the sound server did not answer, trying again)",
        R"(Playback "Phones" arrived: [Kelvaron: mixerGetNumDevs error]; the sound server did not answer, trying again)",
        R"(Playback "Headset" arrived, tried again: "Headset" 20000)"},
       {{"id-Headset", 20000}, {"id-Phones", MAX_LEVEL}}},
      {"the whole file unanswered at start, then answered",
       kSettings,
       {{Step::kStartsUnanswered, "", 1}, {Step::kIdle}, {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: [Kelvaron: mixerGetNumDevs error]; the sound server did not answer, trying again)",
        R"(started, the whole file, tried again: "Playback" 1000; "Desk" 40000)"},
       {{"id-Speakers", 1000}, {"id-Desk", 40000}}},
      {"an arrival unanswered, gone before it is tried again",
       kSettings,
       {{Step::kUnanswered, "", 1},
        {Step::kArrive, "Headset"},
        {Step::kGoes, "Headset"},
        {Step::kIdle},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(Playback "Headset" arrived: [Kelvaron: mixerGetNumDevs error]; the sound server did not answer, trying again)",
        R"(Playback "Headset" arrived, tried again: gone meanwhile)"},
       {{"id-Speakers", 1000}}},
      {"an arrival unanswered as the system goes: tried once it is back",
       kSettings,
       {{Step::kUnanswered, "", 1},
        {Step::kArrive, "Headset"},
        {Step::kSystemGone},
        {Step::kSystemBack},
        {Step::kIdle},
        {Step::kStop}},
       "",
       0,
       0,
       "",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)",
        R"(Playback "Headset" arrived: [Kelvaron: mixerGetNumDevs error]; the sound server did not answer, trying again)",
        "sound server gone, waiting for it",
        R"(sound server back, the whole file: "Playback" 1000; "Desk" 40000; "Headset" 20000,S)",
        R"(Playback "Headset" arrived, tried again: "Headset" 20000,S)"},
       {{"id-Headset", 20000}}},
      {"the source fails",
       kSettings,
       {{Step::kFail, "the event loop failed"}},
       "",
       0,
       1,
       "the event loop failed",
       {R"(started, the whole file: "Playback" 1000; "Desk" 40000)"},
       {{"id-Speakers", 1000}}},
      {"the source cannot start",
       kSettings,
       {},
       "no event could be made",
       0,
       1,
       "no event could be made",
       {},
       {{"id-Speakers", MAX_LEVEL}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = TestFilePath("sndvol.txt");
    std::FILE* settings = std::fopen(path.c_str(), "wb");
    ASSERT_NE(settings, nullptr);
    std::fputs(c.settings, settings);
    std::fclose(settings);

    ScriptedSystem system;
    system.Add(Flow::kPlayback, "Speakers", true);
    system.Add(Flow::kPlayback, "Desk");
    system.AddStream("Player");
    ScriptedEvents events(system, c.script, c.start_failure, path);
    int queries = 0;
    // The endpoint mixer itself, as watch is given it, but where a query is
    // to fail.
    const ApplyMixer mixer_for =
        [&](const EndpointLine* arrival) -> std::unique_ptr<MixerApi> {
      auto mixer = std::make_unique<EndpointMixer>(system, arrival);
      if (c.fail_line_query == 0) return mixer;
      return std::make_unique<FailingLineQuery>(std::move(mixer), queries,
                                                c.fail_line_query);
    };
    std::FILE* out = std::tmpfile();
    std::string failure;
    EXPECT_EQ(WatchSettings(mixer_for, events, path.c_str(), out, failure),
              c.status);
    EXPECT_EQ(failure, c.failure);

    std::rewind(out);
    std::vector<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
      std::string text(line);
      // "YYYY-MM-DD HH:MM:SS " before, "\n" after.
      lines.push_back(text.substr(20, text.size() - 21));
    }
    std::fclose(out);
    std::remove(path.c_str());
    EXPECT_EQ(lines, c.lines);
    for (const auto& [id, volume] : c.volumes) {
      if (const DescribedStream* stream = system.FindStream(id)) {
        EXPECT_EQ(stream->facts.level, volume) << id;
        continue;
      }
      ASSERT_NE(system.Find(id), nullptr) << id;
      EXPECT_EQ(system.Find(id)->volume, volume) << id;
    }
    // Whatever each walk returned, the device was closed after it.
    EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "Stop"),
              std::count(system.calls.begin(), system.calls.end(), "Describe"));
  }
}

std::vector<std::vector<std::string>> summaries;

void RecordSummary(const std::vector<std::string>& notices) {
  summaries.push_back(notices);
}

// A server that leaves an apply unanswered again and again raises one
// notification when the first try fails, not one at every try.
TEST(WatchSettingsTest, OneSummaryForTheTriesOfOneApply) {
  const std::string path = TestFilePath("sndvol.txt");
  std::ofstream(path, std::ios::binary) << kSettings;
  ScriptedSystem system;
  system.Add(Flow::kPlayback, "Speakers", true);
  ScriptedEvents events(system,
                        {{Step::kUnanswered, "", 3},
                         {Step::kArrive, "Headset"},
                         {Step::kIdle},
                         {Step::kIdle},
                         {Step::kIdle},
                         {Step::kStop}},
                        "", path);
  const ApplyMixer mixer_for = [&](const EndpointLine* arrival) {
    return std::make_unique<EndpointMixer>(system, arrival);
  };
  summaries.clear();
  const NoticeSummaryPresenter before =
      SetNoticeSummaryPresenter(RecordSummary);
  std::FILE* out = std::tmpfile();
  std::string failure;
  EXPECT_EQ(WatchSettings(mixer_for, events, path.c_str(), out, failure), 0);
  std::fclose(out);
  SetNoticeSummaryPresenter(before);
  std::remove(path.c_str());
  EXPECT_EQ(summaries,
            std::vector<std::vector<std::string>>{{"mixerGetNumDevs error"}});
  ASSERT_NE(system.Find("id-Headset"), nullptr);
  EXPECT_EQ(system.Find("id-Headset")->volume, 20000u);
}

// A program sent to a device: a stream that starts is moved at once where
// the device is present, and the device's arrival (the second of its name
// here, so by its number) takes the streams already playing.
TEST(WatchSettingsTest, ProgramsFollowTheDeviceTheyAreSentTo) {
  const std::string path = TestFilePath("sndvol.txt");
  std::ofstream(path, std::ios::binary)
      << "[Playback]\n[Recording]\n[Applications]\n"
         "Player > Desk (2)\n20000\nGame > Desk\n300\n";
  ScriptedSystem system;
  system.routes = true;
  system.Add(Flow::kPlayback, "Speakers", true);
  system.Add(Flow::kPlayback, "Desk");
  system.AddStream("Player").facts.endpoint = "id-Speakers";
  ScriptedEvents events(system,
                        {{Step::kPlays, "Player"},
                         {Step::kArrive, "Desk"},
                         {Step::kPlays, "Player"},
                         {Step::kStop}},
                        "", path);
  const ApplyMixer mixer_for = [&](const EndpointLine* arrival) {
    return std::make_unique<EndpointMixer>(system, arrival);
  };
  std::FILE* out = std::tmpfile();
  std::string failure;
  EXPECT_EQ(WatchSettings(mixer_for, events, path.c_str(), out, failure), 0);
  std::rewind(out);
  std::vector<std::string> lines;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    const std::string text(line);
    lines.push_back(text.substr(20, text.size() - 21));
  }
  std::fclose(out);
  std::remove(path.c_str());
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          R"x(started, the whole file: "Player > Desk (2)" 20000)x",
          R"x(Applications "Player" started playing: "Player > Desk (2)" 20000)x",
          R"x(Playback "Desk" arrived: "Player > Desk (2)" 20000)x",
          R"x(Applications "Player" started playing: "Player > Desk (2)" 20000)x"}));
  for (const DescribedStream& s : system.streams) {
    EXPECT_EQ(s.facts.endpoint, "id-Desk+") << s.facts.id;
    EXPECT_EQ(s.facts.level, 20000u) << s.facts.id;
  }
}

}  // namespace
