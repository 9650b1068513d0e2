// For the tests: a system's endpoints held in memory, for the endpoint
// mixer, and the streams of programs playing sound once one is added (till
// then it has none to list, like a system without them), and of programs
// recording once one of those is added. What it can do is
// set in its fields, and stated in its capabilities when it starts. `fail`
// names an operation that fails every time; `calls` records the operations
// asked for, in order.
#ifndef KELVARON_SUPPORT_DESCRIBED_SYSTEM_H_
#define KELVARON_SUPPORT_DESCRIBED_SYSTEM_H_

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"
#include "mixer/level_scale.h"

struct DescribedStream {
  StreamFacts facts;
  bool ended = false;  // since it was listed: a write finds it gone
  // Sent to a device of its own, as the sound servers keep a stream moved
  // to a device other than the default; one that is not follows the
  // playback default wherever it goes.
  bool kept = false;
};

struct DescribedEndpoint {
  EndpointFacts facts;
  std::uint32_t volume = MAX_LEVEL;
  bool muted = false;
};

class DescribedSystem : public EndpointSystem {
 public:
  void Add(Flow flow, const char* name, bool is_default = false) {
    DescribedEndpoint e;
    e.facts.flow = flow;
    // Unique, as a system's identifiers are, whatever the names.
    e.facts.id = "id-" + std::string(name);
    while (Find(e.facts.id) != nullptr) e.facts.id += "+";
    e.facts.name = name;
    e.facts.is_default = is_default;
    endpoints.push_back(e);
  }
  // The endpoint of `name`.
  DescribedEndpoint& operator[](const char* name) {
    for (DescribedEndpoint& e : endpoints) {
      if (e.facts.name == name) return e;
    }
    std::abort();  // a test that names an endpoint it did not add
  }

  bool Start() override {
    capabilities_.communications_default = communications;
    capabilities_.stream_descriptions = lists_streams;
    capabilities_.recording_streams = lists_recording;
    capabilities_.routes = routes;
    return Call("Start");
  }
  bool Describe(std::vector<EndpointFacts>* facts) override {
    if (!Call("Describe")) return false;
    facts->clear();
    for (const DescribedEndpoint& e : endpoints) facts->push_back(e.facts);
    return true;
  }
  bool ReadVolume(const std::string& id, std::uint32_t* level) override {
    DescribedEndpoint* e = Find(id);
    if (!Call("ReadVolume") || e == nullptr) return false;
    *level = e->volume;
    return true;
  }
  bool WriteVolume(const std::string& id, std::uint32_t level) override {
    DescribedEndpoint* e = Find(id);
    if (!Call("WriteVolume") || e == nullptr) return false;
    e->volume = level;
    return true;
  }
  bool ReadMute(const std::string& id, bool* muted) override {
    DescribedEndpoint* e = Find(id);
    if (!Call("ReadMute") || e == nullptr) return false;
    *muted = e->muted;
    return true;
  }
  bool WriteMute(const std::string& id, bool muted) override {
    DescribedEndpoint* e = Find(id);
    if (!Call("WriteMute") || e == nullptr) return false;
    e->muted = muted;
    return true;
  }
  bool MakeDefault(const std::string& id) override {
    DescribedEndpoint* e = Find(id);
    if (!Call("MakeDefault") || e == nullptr) return false;
    std::string previous;
    for (DescribedEndpoint& other : endpoints) {
      if (other.facts.flow != e->facts.flow) continue;
      if (other.facts.is_default) previous = other.facts.id;
      other.facts.is_default = false;
    }
    e->facts.is_default = true;
    for (DescribedStream& stream : streams) {
      if (!stream.kept && !previous.empty() &&
          stream.facts.endpoint == previous) {
        stream.facts.endpoint = id;
      }
    }
    if (communications) SetCommunicationsDefault(*e);
    return true;
  }
  bool MakeCommunicationsDefault(const std::string& id) override {
    DescribedEndpoint* e = Find(id);
    if (!Call("MakeCommunicationsDefault") || e == nullptr || !communications) {
      return false;
    }
    SetCommunicationsDefault(*e);
    return true;
  }
  void Stop() override { calls.push_back("Stop"); }

  // A stream of `program` at full level; `id` unique as the system's are.
  DescribedStream& AddStream(const char* program, bool system_sounds = false) {
    lists_streams = true;
    DescribedStream s;
    s.facts.id = "stream-" + std::to_string(streams.size() + 1);
    s.facts.program = program;
    s.facts.system_sounds = system_sounds;
    s.facts.level = MAX_LEVEL;
    streams.push_back(s);
    return streams.back();
  }
  // A stream of `program` recording, at full level, from the recording
  // default (none where there is none).
  DescribedStream& AddRecordingStream(const char* program) {
    lists_recording = true;
    DescribedStream& s = AddStream(program);
    s.facts.flow = Flow::kRecording;
    for (const DescribedEndpoint& e : endpoints) {
      if (e.facts.flow == Flow::kRecording && e.facts.is_default) {
        s.facts.endpoint = e.facts.id;
      }
    }
    return s;
  }
  bool DescribeStreams(std::vector<StreamFacts>* facts) override {
    facts->clear();
    if (!Call("DescribeStreams")) return false;
    for (const DescribedStream& s : streams) {
      if (!s.ended) facts->push_back(s.facts);
    }
    return true;
  }
  StreamWrite WriteStreamVolume(const std::string& id,
                                std::uint32_t level) override {
    return WriteStream("WriteStreamVolume", id,
                       [&](StreamFacts& s) { s.level = level; });
  }
  StreamWrite WriteStreamMute(const std::string& id, bool muted) override {
    return WriteStream("WriteStreamMute", id,
                       [&](StreamFacts& s) { s.muted = muted; });
  }
  StreamWrite RouteStream(const std::string& id,
                          const std::string& endpoint) override {
    DescribedStream* s = FindStream(id);
    DescribedEndpoint* e = Find(endpoint);
    if (!Call("RouteStream") || s == nullptr || e == nullptr ||
        e->facts.flow != s->facts.flow) {
      return StreamWrite::kFailed;
    }
    if (s->ended) return StreamWrite::kGone;
    if (id == refuses_to_move) return StreamWrite::kFailed;
    // As the servers do: a stream sent to the default follows it from then
    // on, one sent where it plays already stays as it was.
    if (s->facts.endpoint != endpoint) s->kept = !e->facts.is_default;
    s->facts.endpoint = endpoint;
    return StreamWrite::kWritten;
  }
  // The stream of identifier `id`, or null.
  DescribedStream* FindStream(const std::string& id) {
    for (DescribedStream& s : streams) {
      if (s.facts.id == id) return &s;
    }
    return nullptr;
  }

  // The endpoint of identifier `id`, or null.
  DescribedEndpoint* Find(const std::string& id) {
    for (DescribedEndpoint& e : endpoints) {
      if (e.facts.id == id) return &e;
    }
    return nullptr;
  }

  std::vector<DescribedEndpoint> endpoints;
  bool lists_streams = false;
  bool lists_recording = false;  // the programs recording too
  std::vector<DescribedStream> streams;
  // Whether the system keeps a default for calls apart (as Windows does).
  bool communications = false;
  // Whether streams can be moved between playback endpoints, and the one
  // stream that refuses to move.
  bool routes = false;
  std::string refuses_to_move;
  std::string fail;
  std::vector<std::string> calls;

 private:
  void SetCommunicationsDefault(DescribedEndpoint& e) {
    for (DescribedEndpoint& other : endpoints) {
      if (other.facts.flow == e.facts.flow) {
        other.facts.is_communications_default = false;
      }
    }
    e.facts.is_communications_default = true;
  }

  bool Call(const char* op) {
    calls.push_back(op);
    return fail != op;
  }

  template <typename Write>
  StreamWrite WriteStream(const char* op, const std::string& id, Write write) {
    DescribedStream* s = FindStream(id);
    if (!Call(op) || s == nullptr) return StreamWrite::kFailed;
    if (s->ended) return StreamWrite::kGone;
    write(s->facts);
    return StreamWrite::kWritten;
  }
};

#endif  // KELVARON_SUPPORT_DESCRIBED_SYSTEM_H_
