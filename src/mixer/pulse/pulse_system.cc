#include "mixer/pulse/pulse_system.h"

#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "mixer/pulse/pulse_volume.h"

namespace {

// What Describe gathers from the server's replies.
struct Gathered {
  std::vector<PulseSystem::Device> devices;
  std::string default_sink;
  std::string default_source;
  std::vector<std::uint32_t> monitors;  // the sinks' monitor sources
  bool failed = false;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
  auto* g = static_cast<Gathered*>(userdata);
  if (info == nullptr) {
    g->failed = true;
    return;
  }
  if (info->default_sink_name != nullptr) {
    g->default_sink = info->default_sink_name;
  }
  if (info->default_source_name != nullptr) {
    g->default_source = info->default_source_name;
  }
}

void Add(Gathered* g, Flow flow, std::uint32_t index, const char* name,
         const char* description, pa_proplist* properties,
         const pa_cvolume& volume, int mute) {
  PulseSystem::Device d;
  d.facts = PulseEndpointFacts(flow, index, name, description);
  // Twins are told apart by the port they are on, where the server knows
  // it, else by their server names.
  const char* bus_path =
      properties != nullptr
          ? pa_proplist_gets(properties, PA_PROP_DEVICE_BUS_PATH)
          : nullptr;
  d.facts.lasting_id = bus_path != nullptr && *bus_path != '\0'
                           ? bus_path
                           : (name != nullptr ? name : "");
  d.index = index;
  d.name = name != nullptr ? name : "";
  d.volume = volume;
  d.muted = mute != 0;
  g->devices.push_back(std::move(d));
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  auto* g = static_cast<Gathered*>(userdata);
  if (eol < 0) g->failed = true;
  if (eol != 0 || info == nullptr) return;
  Add(g, Flow::kPlayback, info->index, info->name, info->description,
      info->proplist, info->volume, info->mute);
}

void OnSource(pa_context*, const pa_source_info* info, int eol,
              void* userdata) {
  auto* g = static_cast<Gathered*>(userdata);
  if (eol < 0) g->failed = true;
  if (eol != 0 || info == nullptr) return;
  // A sink's monitor records what the sink plays; it is no microphone.
  if (info->monitor_of_sink != PA_INVALID_INDEX) {
    g->monitors.push_back(info->index);
    return;
  }
  Add(g, Flow::kRecording, info->index, info->name, info->description,
      info->proplist, info->volume, info->mute);
}

// What the server says is at an index now.
struct Found {
  const std::string* name = nullptr;  // the server name looked for
  bool same = false;
};

void NoteFound(const char* name, void* userdata) {
  auto* found = static_cast<Found*>(userdata);
  found->same = name != nullptr && *found->name == name;
}

void OnSinkNow(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  if (eol == 0 && info != nullptr) NoteFound(info->name, userdata);
}

void OnSourceNow(pa_context*, const pa_source_info* info, int eol,
                 void* userdata) {
  if (eol == 0 && info != nullptr) NoteFound(info->name, userdata);
}

}  // namespace

EndpointFacts PulseEndpointFacts(Flow flow, std::uint32_t index,
                                 const char* name, const char* description) {
  const std::string server_name = name != nullptr ? name : "";
  EndpointFacts facts;
  facts.flow = flow;
  // No two devices present share both: PipeWire's indexes are unique among
  // all its objects, PulseAudio's server names among its sinks and sources.
  facts.id = server_name + "#" + std::to_string(index);
  facts.name = description != nullptr && *description != '\0' ? description
                                                              : server_name;
  return facts;
}

bool PulseSystem::Start() {
  // Started again while connected (a run counts the devices, then opens
  // device 0): the connection is kept if it is still ready, else made anew,
  // with nothing listed.
  if (connection_.StillReady()) return true;
  Stop();
  return connection_.Open();
}

bool PulseSystem::Describe(std::vector<EndpointFacts>* endpoints) {
  devices_.clear();
  pa_context* context = connection_.context();
  if (context == nullptr) return false;
  // The three requests go out together and are answered in order.
  Gathered g;
  pa_operation* info = pa_context_get_server_info(context, OnServerInfo, &g);
  pa_operation* sinks = pa_context_get_sink_info_list(context, OnSink, &g);
  pa_operation* sources =
      pa_context_get_source_info_list(context, OnSource, &g);
  // Each is finished (and let go of), whether or not the others were.
  const bool info_answered = connection_.Finish(info, PULSE_DESCRIBE_NOTICE);
  const bool sinks_answered = connection_.Finish(sinks, PULSE_DESCRIBE_NOTICE);
  const bool sources_answered =
      connection_.Finish(sources, PULSE_DESCRIBE_NOTICE);
  if (!info_answered || !sinks_answered || !sources_answered || g.failed) {
    return false;
  }
  devices_ = std::move(g.devices);
  monitors_ = std::move(g.monitors);
  default_sink_ = std::move(g.default_sink);
  default_source_ = std::move(g.default_source);
  std::vector<EndpointFacts> facts;
  for (Device& d : devices_) {
    // The server keeps its default by server name.
    d.facts.is_default =
        d.name ==
        (d.facts.flow == Flow::kPlayback ? default_sink_ : default_source_);
    facts.push_back(d.facts);
  }
  *endpoints = std::move(facts);
  return true;
}

PulseSystem::Device* PulseSystem::Find(const std::string& endpoint) {
  if (connection_.context() == nullptr) return nullptr;
  for (Device& d : devices_) {
    if (d.facts.id == endpoint) return &d;
  }
  return nullptr;
}

bool PulseSystem::StillThere(Device& device, const char* notice) {
  // Once per device and description: its writes follow one another.
  if (device.checked) return true;
  Found found;
  found.name = &device.name;
  pa_context* context = connection_.context();
  pa_operation* query = device.facts.flow == Flow::kPlayback
                            ? pa_context_get_sink_info_by_index(
                                  context, device.index, OnSinkNow, &found)
                            : pa_context_get_source_info_by_index(
                                  context, device.index, OnSourceNow, &found);
  device.checked = connection_.StillThere(query, found.same, notice) ==
                   PulseConnection::Presence::kThere;
  return device.checked;
}

bool PulseSystem::ReadVolume(const std::string& endpoint,
                             std::uint32_t* level) {
  Device* d = Find(endpoint);
  if (d == nullptr) return false;
  *level = LevelOfPulseVolume(pa_cvolume_max(&d->volume));
  return true;
}

bool PulseSystem::WriteVolume(const std::string& endpoint,
                              std::uint32_t level) {
  Device* d = Find(endpoint);
  if (d == nullptr || level > MAX_LEVEL) return false;
  const std::uint32_t target = PulseVolumeOfLevel(level);
  if (pa_cvolume_max(&d->volume) == target) return true;  // in place
  // The loudest channel becomes the target, the others keep their share.
  pa_cvolume volume = d->volume;
  if (!pa_cvolume_valid(&volume)) return false;
  pa_cvolume_scale(&volume, target);
  if (!StillThere(*d, PULSE_WRITE_NOTICE)) return false;
  pa_operation* op = d->facts.flow == Flow::kPlayback
                         ? pa_context_set_sink_volume_by_index(
                               connection_.context(), d->index, &volume,
                               PulseConnection::OnSuccess, connection_.reply())
                         : pa_context_set_source_volume_by_index(
                               connection_.context(), d->index, &volume,
                               PulseConnection::OnSuccess, connection_.reply());
  if (!connection_.Request(op, PULSE_WRITE_NOTICE)) return false;
  d->volume = volume;
  return true;
}

bool PulseSystem::ReadMute(const std::string& endpoint, bool* muted) {
  Device* d = Find(endpoint);
  if (d == nullptr) return false;
  *muted = d->muted;
  return true;
}

bool PulseSystem::WriteMute(const std::string& endpoint, bool muted) {
  Device* d = Find(endpoint);
  if (d == nullptr) return false;
  if (d->muted == muted) return true;  // in place
  if (!StillThere(*d, PULSE_WRITE_NOTICE)) return false;
  pa_operation* op = d->facts.flow == Flow::kPlayback
                         ? pa_context_set_sink_mute_by_index(
                               connection_.context(), d->index, muted,
                               PulseConnection::OnSuccess, connection_.reply())
                         : pa_context_set_source_mute_by_index(
                               connection_.context(), d->index, muted,
                               PulseConnection::OnSuccess, connection_.reply());
  if (!connection_.Request(op, PULSE_WRITE_NOTICE)) return false;
  d->muted = muted;
  return true;
}

bool PulseSystem::MakeDefault(const std::string& endpoint) {
  Device* d = Find(endpoint);
  if (d == nullptr) return false;
  const bool playback = d->facts.flow == Flow::kPlayback;
  std::string& current = playback ? default_sink_ : default_source_;
  if (current == d->name) return true;  // in place
  // The server takes the default by server name: of two devices that share
  // one, it picks (PipeWire).
  if (!StillThere(*d, PULSE_DEFAULT_NOTICE)) return false;
  pa_operation* op = playback
                         ? pa_context_set_default_sink(
                               connection_.context(), d->name.c_str(),
                               PulseConnection::OnSuccess, connection_.reply())
                         : pa_context_set_default_source(
                               connection_.context(), d->name.c_str(),
                               PulseConnection::OnSuccess, connection_.reply());
  if (!connection_.Request(op, PULSE_DEFAULT_NOTICE)) return false;
  for (const Device& previous : devices_) {
    if (previous.facts.flow == d->facts.flow && previous.name == current) {
      streams_.DefaultChanged(d->facts.flow, previous.index);
    }
  }
  if (playback) default_sink_taking_ = true;
  current = d->name;
  return true;
}

void PulseSystem::AwaitDefaultSink() {
  if (!std::exchange(default_sink_taking_, false)) return;
  // PipeWire answers before its session manager has made the sink the
  // default: a stream sent meanwhile to the sink that is the default
  // still would be taken for one that follows the default.
  const auto until = std::chrono::steady_clock::now() + DEFAULT_SINK_BOUND;
  for (;;) {
    Gathered g;
    if (!connection_.Finish(
            pa_context_get_server_info(connection_.context(), OnServerInfo, &g),
            PULSE_WRITE_NOTICE) ||
        g.failed || g.default_sink == default_sink_ ||
        std::chrono::steady_clock::now() >= until) {
      return;
    }
    connection_.Pause(DEFAULT_SINK_PAUSE);
  }
}

void PulseSystem::Stop() {
  devices_.clear();
  streams_.Stop();
  default_sink_taking_ = false;
  default_sink_.clear();
  default_source_.clear();
  connection_.Close();
}

bool PulseSystem::DescribeStreams(std::vector<StreamFacts>* streams) {
  if (!streams_.Describe(streams)) return false;
  for (StreamFacts& stream : *streams) {
    const std::uint32_t device = streams_.DeviceOf(stream.id);
    for (const Device& d : devices_) {
      if (d.facts.flow == stream.flow && d.index == device) {
        stream.endpoint = d.facts.id;
      }
    }
    stream.records_playback = stream.flow == Flow::kRecording &&
                              std::find(monitors_.begin(), monitors_.end(),
                                        device) != monitors_.end();
  }
  return true;
}

EndpointSystem::StreamWrite PulseSystem::RouteStream(
    const std::string& stream, const std::string& endpoint) {
  Device* d = Find(endpoint);
  // A stream goes only to a device of its own flow.
  if (d == nullptr || d->facts.flow != streams_.FlowOf(stream)) {
    return StreamWrite::kFailed;
  }
  if (d->facts.flow == Flow::kPlayback) AwaitDefaultSink();
  return streams_.Move(stream, d->index,
                       [&] { return StillThere(*d, PULSE_WRITE_NOTICE); });
}
