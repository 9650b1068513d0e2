// How the system's audio endpoints are presented to the core: two
// destinations, "Playback" and "Recording", whose own lines stand for the
// default endpoint of their direction and whose sources are the active
// endpoints of that direction, the default first (the destination line
// stands for item 0 of its list), then by name. Which names they have does
// not depend on which is the default.
//
// Endpoints of one direction that share a name (twins) are told apart by
// number: the first keeps the name, the second is "NAME (2)", the third
// "NAME (3)", and so on. Which number each has is twin_numbers.h's to say.
//
// The model is built from a plain description of the endpoints, gathered
// once when the device is opened, so the mapping can be read and tested
// apart from the platform.
#ifndef KELVARON_MIXER_ENDPOINTS_ENDPOINT_MODEL_H_
#define KELVARON_MIXER_ENDPOINTS_ENDPOINT_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Flow { kPlayback, kRecording };

// What the model needs to know of one active endpoint.
struct EndpointFacts {
  Flow flow = Flow::kPlayback;
  // UTF-8, as the system gives them.
  std::string id;    // the system's identifier, unique among those present
  std::string name;  // the name users know it by; empty when it has none
  // What the system keeps the same for the device while it stays on the
  // same port (the bus path, the endpoint ID): orders twins. Empty: `id`.
  std::string lasting_id;
  bool is_default = false;
  // The default for calls, where the system keeps one apart.
  bool is_communications_default = false;
};

// One endpoint as the model presents it: the line that stands for it.
struct EndpointLine {
  Flow flow = Flow::kPlayback;
  std::uint32_t destination = 0;  // the destination its line is a source of
  std::string id;                 // the system's identifier
  std::string name;               // the line's name
};

// The most devices of one direction the model presents: the room line
// identifiers have (slot 0 is the destination's line, the last its
// communications list's).
constexpr std::size_t MAX_DEVICE_LINES = 0xFFFE;

struct EndpointDestination {
  std::string name;
  // The sources, as indexes into the endpoints the model was built from:
  // the default first, then by name, twins by their lasting identifiers; at
  // most MAX_DEVICE_LINES of them.
  std::vector<std::size_t> sources;
  std::vector<std::string> source_names;
  // The source the destination line stands for: 0 when the direction has a
  // default endpoint, -1 when it has none.
  long selected = -1;
  // The source that is the default for calls, or -1.
  long communications = -1;
};

// The endpoint mixer's destinations: one per direction of devices, then
// "Applications", the programs playing sound (program_model.h), where the
// system can list them, then "Recording applications", the programs
// recording, where it can list those too.
constexpr std::uint32_t DEVICE_DESTINATIONS = 2;
constexpr std::uint32_t APPLICATIONS_DESTINATION = DEVICE_DESTINATIONS;
constexpr std::uint32_t RECORDING_APPLICATIONS_DESTINATION =
    APPLICATIONS_DESTINATION + 1;
constexpr std::uint32_t ENDPOINT_DESTINATIONS =
    RECORDING_APPLICATIONS_DESTINATION + 1;

// Their names, in this order; the line of a direction's destination is
// named after it and stands for the direction's default endpoint.
constexpr const char* ENDPOINT_DESTINATION_NAMES[ENDPOINT_DESTINATIONS] = {
    "Playback", "Recording", "Applications", "Recording applications"};
constexpr const char* APPLICATIONS_DESTINATION_NAME =
    ENDPOINT_DESTINATION_NAMES[APPLICATIONS_DESTINATION];

// The name of the endpoint mixer's destination `d`, "" past the last.
const char* EndpointMixerDestinationName(std::uint32_t d);
constexpr std::uint32_t DestinationOf(Flow flow) {
  return flow == Flow::kPlayback ? 0 : 1;
}
// The destination of the programs whose sound goes that way.
constexpr std::uint32_t ProgramsDestinationOf(Flow flow) {
  return flow == Flow::kPlayback ? APPLICATIONS_DESTINATION
                                 : RECORDING_APPLICATIONS_DESTINATION;
}
// Whether destination `d` holds programs.
constexpr bool IsProgramsDestination(std::size_t d) {
  return d == APPLICATIONS_DESTINATION ||
         d == RECORDING_APPLICATIONS_DESTINATION;
}
constexpr Flow FlowOfPrograms(std::size_t d) {
  return d == RECORDING_APPLICATIONS_DESTINATION ? Flow::kRecording
                                                 : Flow::kPlayback;
}

struct EndpointModel {
  EndpointDestination destinations[DEVICE_DESTINATIONS];
  // Whether the system keeps a default for calls apart from the default:
  // then each destination with sources has a communications list.
  bool communications_role = false;
};

EndpointModel BuildEndpointModel(const std::vector<EndpointFacts>& endpoints);

// The same, with each endpoint's line name given (by index): the names of
// twins numbered with those kept, or over a larger set of endpoints than
// the model shows. The one above numbers them with none kept.
EndpointModel BuildEndpointModel(const std::vector<EndpointFacts>& endpoints,
                                 const std::vector<std::string>& line_names);

// The name of twin `number` (from 1) of endpoints whose line name is
// `line_name`: the name itself for 1, else "NAME (number)", the name cut so
// that the whole fits 63 bytes.
std::string TwinName(const std::string& line_name, std::size_t number);

// Whether `name` is the name of one of the twins of line name `line_name`
// (the first one's included).
bool IsTwinName(const std::string& line_name, const std::string& name);

// The line of an endpoint, for the model and for whatever tells of an
// endpoint (an arrival): a source of its direction's destination, named by
// the endpoint's name, else by its identifier, cut to 63 bytes at a
// character boundary (before a byte that continues a character). The name
// of the first of its twins: which number it has is twin_numbers.h's.
EndpointLine LineOfEndpoint(const EndpointFacts& endpoint);

// `name` cut to 63 bytes at a character boundary, as every line's name is.
std::string LineNameOf(const std::string& name);

#endif  // KELVARON_MIXER_ENDPOINTS_ENDPOINT_MODEL_H_
