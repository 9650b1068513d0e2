// How the system's audio endpoints are presented to the core: two
// destinations, "Playback" and "Recording", whose own lines stand for the
// default endpoint of their direction and whose sources are the active
// endpoints of that direction, the default first.
//
// The model is built from a plain description of the endpoints, gathered
// once when the device is opened, so the mapping can be read and tested
// apart from the platform.
#ifndef KELVARON_MIXER_ENDPOINTS_ENDPOINT_MODEL_H_
#define KELVARON_MIXER_ENDPOINTS_ENDPOINT_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "mixer/level_scale.h"

enum class Flow { kPlayback, kRecording };

// What the model needs to know of one active endpoint.
struct EndpointFacts {
  Flow flow = Flow::kPlayback;
  // UTF-8, as the system gives them.
  std::string id;    // the system's identifier, stable across runs
  std::string name;  // the name users know it by; empty when it has none
  bool is_default = false;
};

struct EndpointDestination {
  std::string name;
  // The sources, as indexes into the endpoints the model was built from:
  // the default first, then by name and identifier.
  std::vector<std::size_t> sources;
  std::vector<std::string> source_names;
  // The source the destination line stands for: 0 when the direction has a
  // default endpoint, -1 when it has none.
  long selected = -1;
};

constexpr std::uint32_t ENDPOINT_DESTINATIONS = 2;

// Each direction is one destination, in this order; its line is named after
// it and stands for the direction's default endpoint.
constexpr const char* ENDPOINT_DESTINATION_NAMES[ENDPOINT_DESTINATIONS] = {
    "Playback", "Recording"};
constexpr std::uint32_t DestinationOf(Flow flow) {
  return flow == Flow::kPlayback ? 0 : 1;
}

struct EndpointModel {
  EndpointDestination destinations[ENDPOINT_DESTINATIONS];
};

EndpointModel BuildEndpointModel(const std::vector<EndpointFacts>& endpoints);

// A line name from an endpoint's UTF-8 name: cut to 63 bytes at a
// character boundary (before a byte that continues a character).
std::string LineNameFromUtf8(const std::string& name);

// Level scale: 0..MAX_LEVEL onto a master volume scalar 0.0..1.0.

// The scalar for `level`; false (and `scalar` untouched) above MAX_LEVEL.
bool LevelToScalar(std::uint32_t level, float* scalar);
// The level for `scalar`, rounded to nearest; out-of-range values are held
// to 0.0..1.0.
std::uint32_t ScalarToLevel(float scalar);

#endif  // KELVARON_MIXER_ENDPOINTS_ENDPOINT_MODEL_H_
