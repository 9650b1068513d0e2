// What the endpoint mixer needs of the platform's audio endpoints. The
// Windows implementation (core_audio/core_audio_system.h) goes through the
// Core Audio API, the Linux one (pulse/pulse_system.h) through the sound
// server's client library; the tests use a description held in memory.
//
// An endpoint is addressed by the system's own identifier (EndpointFacts::id),
// unique among the endpoints present whatever their names, and the same
// while other endpoints come and go. Every operation but Stop returns false
// on failure; one on an endpoint that the last Describe did not list fails,
// and so does one on an endpoint that has gone since: it never reaches
// another.
//
// The streams (Linux) or sessions (Windows) of the programs playing sound,
// and of those recording, are addressed the same way, by StreamFacts::id; a
// system that cannot list them has no "Applications" destination, nor
// "Recording applications" (program_model.h).
//
// What a system can do beyond the operations every one has is its
// capabilities (mixer/capabilities.h), filled in by the system where it is
// made, or by its Start for what it learns there; the operations of a
// capability are asked only of a system that has it, and fail elsewhere.
#ifndef KELVARON_MIXER_ENDPOINTS_ENDPOINT_SYSTEM_H_
#define KELVARON_MIXER_ENDPOINTS_ENDPOINT_SYSTEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "mixer/capabilities.h"
#include "mixer/endpoints/endpoint_model.h"
#include "mixer/endpoints/program_model.h"

class EndpointSystem {
 public:
  virtual ~EndpointSystem() = default;

  // What this system can do (mixer/capabilities.h): as made, and from its
  // first Start on as it found the platform.
  const Capabilities& capabilities() const { return capabilities_; }

  // Makes the endpoints reachable; false when this platform has no way to
  // reach them. Starting a started system does nothing.
  virtual bool Start() = 0;
  // The active endpoints of both directions, and which is each one's default
  // (and default for calls).
  virtual bool Describe(std::vector<EndpointFacts>* endpoints) = 0;
  // Volumes are levels, 0..MAX_LEVEL; each system maps them onto its own
  // scale. WriteVolume is never given a higher level; ReadVolume gives one
  // for a volume above 100 %, where the system allows that.
  virtual bool ReadVolume(const std::string& endpoint,
                          std::uint32_t* level) = 0;
  virtual bool WriteVolume(const std::string& endpoint,
                           std::uint32_t level) = 0;
  virtual bool ReadMute(const std::string& endpoint, bool* muted) = 0;
  virtual bool WriteMute(const std::string& endpoint, bool muted) = 0;
  // Makes the endpoint the default of its direction (in every role, for
  // calls as well, where the system keeps a default for calls).
  virtual bool MakeDefault(const std::string& endpoint) = 0;
  // Makes the endpoint the default for calls of its direction, and leaves its
  // default as it is (Capabilities::communications_default).
  virtual bool MakeCommunicationsDefault(const std::string& /*endpoint*/) {
    return false;
  }
  // Lets go of everything Start and Describe took.
  virtual void Stop() = 0;
  // Whether the system has failed to answer since the last Start that
  // reached it: it could not be reached, refused the connection, went away
  // or left a request unanswered past its bound. Unlike a refusal, such a
  // failure may pass (Capabilities::retries).
  virtual bool Unanswered() const { return false; }

  // The streams of the programs playing sound now, with their levels and
  // mutes, and of those recording where the system lists them
  // (Capabilities::recording_streams); false when they cannot be listed
  // (Capabilities::stream_descriptions).
  virtual bool DescribeStreams(std::vector<StreamFacts>* streams) = 0;
  // What became of a write to a stream that the last DescribeStreams listed.
  // Streams come and go fast: one that has ended since is kGone, which is no
  // failure; the write then reaches no other stream.
  enum class StreamWrite { kWritten, kGone, kFailed };
  // A level (0..MAX_LEVEL) for the stream's loudest channel, the others
  // keeping their share of it.
  virtual StreamWrite WriteStreamVolume(const std::string& stream,
                                        std::uint32_t level) = 0;
  virtual StreamWrite WriteStreamMute(const std::string& stream,
                                      bool muted) = 0;
  // Routes the stream to endpoint `endpoint` of its flow, one the last
  // Describe listed (StreamFacts::endpoint tells where it plays or records
  // from; Capabilities::routes). A stream that the system refuses to route (one
  // that asked to stay where it is) is kFailed.
  virtual StreamWrite RouteStream(const std::string& stream,
                                  const std::string& endpoint) = 0;

 protected:
  Capabilities capabilities_;
};

#endif  // KELVARON_MIXER_ENDPOINTS_ENDPOINT_SYSTEM_H_
