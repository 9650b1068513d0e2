/*
 * Gathers the sound server's playing streams (sink inputs) and recording streams (source outputs)
 * into PulseStream records, and writes their volume, mute and device over the shared
 * PulseConnection. Describe fetches both lists, leaves out recording streams that only meter
 * levels, keeps the rest in streams_ and hands their facts to the caller. Every later write finds
 * its stream by facts.id in that snapshot, so Describe must come first. Before each write, the
 * stream's index is asked for again and compared with SameStream, so an index now held by another
 * stream reads as gone and is not written. A write that succeeds updates the snapshot, so
 * repeating it sends nothing.
 */
#include "mixer/pulse/pulse_streams.h"

#include <pulse/error.h>

#include <string_view>
#include <utility>

#include "mixer/pulse/pulse_connection.h"
#include "mixer/pulse/pulse_volume.h"

namespace {

using StreamWrite = EndpointSystem::StreamWrite;

// A null list or a missing key gives the empty string, which callers test with empty().
std::string Property(const pa_proplist* properties, const char* key) {
  const char* value =
      properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
  return value != nullptr ? value : "";
}

// Shared by both list requests; failed records any error reply, and Describe then drops everything
// gathered.
struct GatheredStreams {
  std::vector<PulseStream> streams;
  bool failed = false;
};

// Runs once per entry, then once more at the list's end (eol 1) or on error (eol negative); only
// real entries are kept.
template <typename Info>
void OnStream(pa_context*, const Info* info, int eol, void* userdata) {
  auto* g = static_cast<GatheredStreams*>(userdata);
  if (eol < 0) g->failed = true;
  if (eol != 0 || info == nullptr) return;
  PulseStream stream = PulseStreamOf(*info);
  if (!stream.level_meter) g->streams.push_back(std::move(stream));
}

// Whether what the server has at an index now is the stream looked for.
struct Found {
  const PulseStream* stream = nullptr;
  bool same = false;
};

// same stays false when the reply holds no entry, so an index that is now empty reads as gone.
template <typename Info>
void OnStreamNow(pa_context*, const Info* info, int eol, void* userdata) {
  auto* found = static_cast<Found*>(userdata);
  if (eol == 0 && info != nullptr) {
    found->same = SameStream(*found->stream, PulseStreamOf(*info));
  }
}

// What a sink input and a source output have alike: `kind` starts the
// identifier, so that the two never share one.
template <typename Info>
PulseStream StreamOf(const Info& info, Flow flow, const char* kind,
                     std::uint32_t device) {
  PulseStream stream;
  stream.index = info.index;
  stream.serial = Property(info.proplist, "object.serial");
  stream.volume = info.volume;
  stream.device = device;
  StreamFacts& facts = stream.facts;
  facts.flow = flow;
  // For index 42 with serial "97" the identifier is "sink-input#42/97"; without a serial it is
  // "sink-input#42". The serial makes a later stream at the same index get a different identifier.
  facts.id = std::string(kind) + "#" + std::to_string(info.index);
  if (!stream.serial.empty()) facts.id += "/" + stream.serial;
  facts.program = Property(info.proplist, PA_PROP_APPLICATION_NAME);
  // Falls back to the process binary; the name stays empty when neither property is set.
  if (facts.program.empty()) {
    facts.program = Property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
  }
  facts.level = LevelOfPulseVolume(pa_cvolume_max(&info.volume));
  facts.muted = info.mute != 0;
  return stream;
}

}  // namespace

PulseStream PulseStreamOf(const pa_sink_input_info& info) {
  PulseStream stream = StreamOf(info, Flow::kPlayback, "sink-input", info.sink);
  // A media role of "event" marks the stream as system sounds.
  stream.facts.system_sounds =
      Property(info.proplist, PA_PROP_MEDIA_ROLE) == "event";
  return stream;
}

PulseStream PulseStreamOf(const pa_source_output_info& info) {
  PulseStream stream =
      StreamOf(info, Flow::kRecording, "source-output", info.source);
  // PulseAudio resamples a peak-detect stream by its "peaks" method;
  // pipewire-pulse marks it as a monitoring stream.
  stream.level_meter = (info.resample_method != nullptr &&
                        std::string_view(info.resample_method) == "peaks") ||
                       Property(info.proplist, "stream.monitor") == "true";
  return stream;
}

// Index, serial, flow, program and system sounds must all match; volume, mute and device are left
// out, since those are what writes change.
bool SameStream(const PulseStream& stream, const PulseStream& now) {
  return now.index == stream.index && now.serial == stream.serial &&
         now.facts.flow == stream.facts.flow &&
         now.facts.program == stream.facts.program &&
         now.facts.system_sounds == stream.facts.system_sounds;
}

// Clears streams_ first, so after a failed Describe every write fails until a later one succeeds;
// *streams is only changed on success.
bool PulseStreams::Describe(std::vector<StreamFacts>* streams) {
  streams_.clear();
  pa_context* context = connection_.context();
  if (context == nullptr) return false;
  // Both requests go out together and are answered in order.
  GatheredStreams g;
  pa_operation* playing = pa_context_get_sink_input_info_list(
      context, OnStream<pa_sink_input_info>, &g);
  pa_operation* recording = pa_context_get_source_output_info_list(
      context, OnStream<pa_source_output_info>, &g);
  // Each is finished (and let go of), whether or not the other was.
  const bool playing_answered =
      connection_.Finish(playing, PULSE_DESCRIBE_NOTICE);
  const bool recording_answered =
      connection_.Finish(recording, PULSE_DESCRIBE_NOTICE);
  if (!playing_answered || !recording_answered || g.failed) return false;
  streams_ = std::move(g.streams);
  streams->clear();
  for (const PulseStream& s : streams_) streams->push_back(s.facts);
  return true;
}

// Null while disconnected, so a write after a dropped connection fails without sending anything.
PulseStream* PulseStreams::Find(const std::string& stream) {
  if (connection_.context() == nullptr) return nullptr;
  for (PulseStream& s : streams_) {
    if (s.facts.id == stream) return &s;
  }
  return nullptr;
}

// kWritten here only means the stream is still there; an unanswered query gives kFailed.
StreamWrite PulseStreams::StillThere(const PulseStream& stream) {
  Found found;
  found.stream = &stream;
  pa_context* context = connection_.context();
  pa_operation* asked =
      stream.facts.flow == Flow::kPlayback
          ? pa_context_get_sink_input_info(
                context, stream.index, OnStreamNow<pa_sink_input_info>, &found)
          : pa_context_get_source_output_info(
                context, stream.index, OnStreamNow<pa_source_output_info>,
                &found);
  switch (connection_.StillThere(asked, found.same, PULSE_WRITE_NOTICE)) {
    case PulseConnection::Presence::kThere: return StreamWrite::kWritten;
    case PulseConnection::Presence::kGone: return StreamWrite::kGone;
    case PulseConnection::Presence::kUnanswered: break;
  }
  return StreamWrite::kFailed;
}

// On failure, a PA_ERR_NOENTITY error means the stream ended between the presence check and the
// write, which is reported as kGone rather than kFailed.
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

// Levels above MAX_LEVEL fail. The write is skipped when the loudest channel is already at the
// target, so an unchanged level costs no round trip.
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
  // The presence check comes after the local checks, so a skipped or invalid write sends no query.
  StreamWrite result = StillThere(*s);
  if (result != StreamWrite::kWritten) return result;
  pa_context* context = connection_.context();
  result = Request(s->facts.flow == Flow::kPlayback
                       ? pa_context_set_sink_input_volume(
                             context, s->index, &volume,
                             PulseConnection::OnSuccess, connection_.reply())
                       : pa_context_set_source_output_volume(
                             context, s->index, &volume,
                             PulseConnection::OnSuccess, connection_.reply()));
  // The snapshot changes only after the server accepts the write, so later comparisons match the
  // server's last known state.
  if (result == StreamWrite::kWritten) s->volume = volume;
  return result;
}

StreamWrite PulseStreams::WriteMute(const std::string& stream, bool muted) {
  PulseStream* s = Find(stream);
  if (s == nullptr) return StreamWrite::kFailed;
  // The muted state is compared with the snapshot, so an unchanged mute sends nothing.
  if (s->facts.muted == muted) return StreamWrite::kWritten;
  StreamWrite result = StillThere(*s);
  if (result != StreamWrite::kWritten) return result;
  pa_context* context = connection_.context();
  result = Request(s->facts.flow == Flow::kPlayback
                       ? pa_context_set_sink_input_mute(
                             context, s->index, muted,
                             PulseConnection::OnSuccess, connection_.reply())
                       : pa_context_set_source_output_mute(
                             context, s->index, muted,
                             PulseConnection::OnSuccess, connection_.reply()));
  if (result == StreamWrite::kWritten) s->facts.muted = muted;
  return result;
}

// An unknown identifier gives PA_INVALID_INDEX, the same value that marks a device as unknown.
std::uint32_t PulseStreams::DeviceOf(const std::string& stream) const {
  for (const PulseStream& s : streams_) {
    if (s.facts.id == stream) return s.device;
  }
  return PA_INVALID_INDEX;
}

Flow PulseStreams::FlowOf(const std::string& stream) const {
  for (const PulseStream& s : streams_) {
    if (s.facts.id == stream) return s.facts.flow;
  }
  return Flow::kPlayback;
}

// Streams of this flow that were on `previous` get PA_INVALID_INDEX, so a later Move is never
// skipped as already done, not even a move back to `previous`.
void PulseStreams::DefaultChanged(Flow flow, std::uint32_t previous) {
  for (PulseStream& s : streams_) {
    if (s.facts.flow == flow && s.device == previous) {
      s.device = PA_INVALID_INDEX;
    }
  }
}

// The stream's presence is checked first, then device_there confirms the target device; if the
// device is gone, the result is kFailed and no move is sent.
StreamWrite PulseStreams::Move(const std::string& stream, std::uint32_t device,
                               const std::function<bool()>& device_there) {
  PulseStream* s = Find(stream);
  if (s == nullptr) return StreamWrite::kFailed;
  if (s->device == device) return StreamWrite::kWritten;
  StreamWrite result = StillThere(*s);
  if (result != StreamWrite::kWritten) return result;
  if (!device_there()) return StreamWrite::kFailed;
  pa_context* context = connection_.context();
  result = Request(s->facts.flow == Flow::kPlayback
                       ? pa_context_move_sink_input_by_index(
                             context, s->index, device,
                             PulseConnection::OnSuccess, connection_.reply())
                       : pa_context_move_source_output_by_index(
                             context, s->index, device,
                             PulseConnection::OnSuccess, connection_.reply()));
  // Recording the new device means a repeated Move to the same device is skipped.
  if (result == StreamWrite::kWritten) s->device = device;
  return result;
}
