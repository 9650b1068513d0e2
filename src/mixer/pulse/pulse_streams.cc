#include "mixer/pulse/pulse_streams.h"

#include <pulse/error.h>

#include <utility>

#include "mixer/pulse/pulse_connection.h"
#include "mixer/pulse/pulse_volume.h"

namespace {

using StreamWrite = EndpointSystem::StreamWrite;

std::string Property(const pa_proplist* properties, const char* key) {
  const char* value =
      properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
  return value != nullptr ? value : "";
}

struct GatheredStreams {
  std::vector<PulseStream> streams;
  bool failed = false;
};

void OnStream(pa_context*, const pa_sink_input_info* info, int eol,
              void* userdata) {
  auto* g = static_cast<GatheredStreams*>(userdata);
  if (eol < 0) g->failed = true;
  if (eol != 0 || info == nullptr) return;
  g->streams.push_back(PulseStreamOf(*info));
}

// Whether what the server has at an index now is the stream looked for.
struct Found {
  const PulseStream* stream = nullptr;
  bool same = false;
};

void OnStreamNow(pa_context*, const pa_sink_input_info* info, int eol,
                 void* userdata) {
  auto* found = static_cast<Found*>(userdata);
  if (eol == 0 && info != nullptr) {
    found->same = SameStream(*found->stream, PulseStreamOf(*info));
  }
}

}  // namespace

PulseStream PulseStreamOf(const pa_sink_input_info& info) {
  PulseStream stream;
  stream.index = info.index;
  stream.serial = Property(info.proplist, "object.serial");
  stream.volume = info.volume;
  stream.sink = info.sink;
  StreamFacts& facts = stream.facts;
  facts.id = "sink-input#" + std::to_string(info.index);
  if (!stream.serial.empty()) facts.id += "/" + stream.serial;
  facts.program = Property(info.proplist, PA_PROP_APPLICATION_NAME);
  if (facts.program.empty()) {
    facts.program = Property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
  }
  facts.system_sounds = Property(info.proplist, PA_PROP_MEDIA_ROLE) == "event";
  facts.level = LevelOfPulseVolume(pa_cvolume_max(&info.volume));
  facts.muted = info.mute != 0;
  return stream;
}

bool SameStream(const PulseStream& stream, const PulseStream& now) {
  return now.index == stream.index && now.serial == stream.serial &&
         now.facts.program == stream.facts.program &&
         now.facts.system_sounds == stream.facts.system_sounds;
}

bool PulseStreams::Describe(std::vector<StreamFacts>* streams) {
  streams_.clear();
  pa_context* context = connection_.context();
  if (context == nullptr) return false;
  GatheredStreams g;
  if (!connection_.Finish(
          pa_context_get_sink_input_info_list(context, OnStream, &g),
          PULSE_DESCRIBE_NOTICE) ||
      g.failed) {
    return false;
  }
  streams_ = std::move(g.streams);
  streams->clear();
  for (const PulseStream& s : streams_) streams->push_back(s.facts);
  return true;
}

PulseStream* PulseStreams::Find(const std::string& stream) {
  if (connection_.context() == nullptr) return nullptr;
  for (PulseStream& s : streams_) {
    if (s.facts.id == stream) return &s;
  }
  return nullptr;
}

StreamWrite PulseStreams::StillThere(const PulseStream& stream) {
  Found found;
  found.stream = &stream;
  switch (connection_.StillThere(
      pa_context_get_sink_input_info(connection_.context(), stream.index,
                                     OnStreamNow, &found),
      found.same, PULSE_WRITE_NOTICE)) {
    case PulseConnection::Presence::kThere: return StreamWrite::kWritten;
    case PulseConnection::Presence::kGone: return StreamWrite::kGone;
    case PulseConnection::Presence::kUnanswered: break;
  }
  return StreamWrite::kFailed;
}

StreamWrite PulseStreams::Request(pa_operation* operation) {
  if (connection_.Request(operation, PULSE_WRITE_NOTICE)) {
    return StreamWrite::kWritten;
  }
  // Ended between the question and the write.
  pa_context* context = connection_.context();
  return context != nullptr && pa_context_errno(context) == PA_ERR_NOENTITY
             ? StreamWrite::kGone
             : StreamWrite::kFailed;
}

StreamWrite PulseStreams::WriteVolume(const std::string& stream,
                                      std::uint32_t level) {
  PulseStream* s = Find(stream);
  if (s == nullptr || level > MAX_LEVEL) return StreamWrite::kFailed;
  const std::uint32_t target = PulseVolumeOfLevel(level);
  if (pa_cvolume_max(&s->volume) == target) return StreamWrite::kWritten;
  // The loudest channel becomes the target, the others keep their share.
  pa_cvolume volume = s->volume;
  if (!pa_cvolume_valid(&volume)) return StreamWrite::kFailed;
  pa_cvolume_scale(&volume, target);
  StreamWrite result = StillThere(*s);
  if (result != StreamWrite::kWritten) return result;
  result = Request(pa_context_set_sink_input_volume(
      connection_.context(), s->index, &volume, PulseConnection::OnSuccess,
      connection_.reply()));
  if (result == StreamWrite::kWritten) s->volume = volume;
  return result;
}

StreamWrite PulseStreams::WriteMute(const std::string& stream, bool muted) {
  PulseStream* s = Find(stream);
  if (s == nullptr) return StreamWrite::kFailed;
  if (s->facts.muted == muted) return StreamWrite::kWritten;
  StreamWrite result = StillThere(*s);
  if (result != StreamWrite::kWritten) return result;
  result = Request(pa_context_set_sink_input_mute(
      connection_.context(), s->index, muted, PulseConnection::OnSuccess,
      connection_.reply()));
  if (result == StreamWrite::kWritten) s->facts.muted = muted;
  return result;
}

std::uint32_t PulseStreams::SinkOf(const std::string& stream) const {
  for (const PulseStream& s : streams_) {
    if (s.facts.id == stream) return s.sink;
  }
  return PA_INVALID_INDEX;
}

void PulseStreams::DefaultChanged(std::uint32_t previous) {
  for (PulseStream& s : streams_) {
    if (s.sink == previous) s.sink = PA_INVALID_INDEX;
  }
}

StreamWrite PulseStreams::Move(const std::string& stream, std::uint32_t sink,
                               const std::function<bool()>& sink_there) {
  PulseStream* s = Find(stream);
  if (s == nullptr) return StreamWrite::kFailed;
  if (s->sink == sink) return StreamWrite::kWritten;
  StreamWrite result = StillThere(*s);
  if (result != StreamWrite::kWritten) return result;
  if (!sink_there()) return StreamWrite::kFailed;
  result = Request(pa_context_move_sink_input_by_index(
      connection_.context(), s->index, sink, PulseConnection::OnSuccess,
      connection_.reply()));
  if (result == StreamWrite::kWritten) s->sink = sink;
  return result;
}
