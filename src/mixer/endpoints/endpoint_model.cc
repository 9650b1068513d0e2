#include "mixer/endpoints/endpoint_model.h"

#include <algorithm>

#include "mixer/endpoints/twin_numbers.h"
#include "mixer/mixer_api.h"

namespace {

constexpr std::size_t MAX_NAME_BYTES = MIXER_LONG_NAME_CHARS - 1;

// `name` cut to `bytes` bytes at a character boundary.
std::string CutName(const std::string& name,
                    std::size_t bytes = MAX_NAME_BYTES) {
  if (name.size() <= bytes) return name;
  std::size_t end = bytes;
  // Back to the first byte of the character that would be cut.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;
  }
  return name.substr(0, end);
}

// The first of `sources` that claims to be the default for calls, or -1.
long FirstCommunicationsDefault(const std::vector<EndpointFacts>& endpoints,
                                const std::vector<std::size_t>& sources) {
  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (endpoints[sources[s]].is_communications_default) {
      return static_cast<long>(s);
    }
  }
  return -1;
}

const std::string& LastingId(const EndpointFacts& e) {
  return e.lasting_id.empty() ? e.id : e.lasting_id;
}

// The endpoints of destination `d` (indexes), ordered by line name, twins
// by their lasting identifiers, then by identifier: never by which is the
// default or which the system listed first.
std::vector<std::size_t> SortedSources(
    const std::vector<EndpointFacts>& endpoints,
    const std::vector<std::string>& names, std::uint32_t d) {
  std::vector<std::size_t> sources;
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    if (DestinationOf(endpoints[i].flow) == d) sources.push_back(i);
  }
  std::sort(sources.begin(), sources.end(), [&](std::size_t a, std::size_t b) {
    if (names[a] != names[b]) return names[a] < names[b];
    if (LastingId(endpoints[a]) != LastingId(endpoints[b])) {
      return LastingId(endpoints[a]) < LastingId(endpoints[b]);
    }
    if (endpoints[a].id != endpoints[b].id) {
      return endpoints[a].id < endpoints[b].id;
    }
    return a < b;
  });
  return sources;
}

void BuildDestination(const std::vector<EndpointFacts>& endpoints,
                      const std::vector<std::string>& names, std::uint32_t d,
                      EndpointDestination& dest) {
  // Twins side by side, in the order of their numbers.
  std::vector<std::string> base(endpoints.size());
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    base[i] = LineOfEndpoint(endpoints[i]).name;
  }
  dest.sources = SortedSources(endpoints, base, d);
  // The default first: the destination line stands for item 0 of its list.
  // Only the first endpoint listed that claims to be the default is taken
  // as it.
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    if (!endpoints[i].is_default || DestinationOf(endpoints[i].flow) != d) {
      continue;
    }
    const auto at = std::find(dest.sources.begin(), dest.sources.end(), i);
    std::rotate(dest.sources.begin(), at, at + 1);
    dest.selected = 0;
    break;
  }
  if (dest.sources.size() > MAX_DEVICE_LINES) {
    dest.sources.resize(MAX_DEVICE_LINES);
  }
  for (std::size_t i : dest.sources) dest.source_names.push_back(names[i]);
  dest.communications = FirstCommunicationsDefault(endpoints, dest.sources);
}

}  // namespace

EndpointModel BuildEndpointModel(const std::vector<EndpointFacts>& endpoints) {
  return BuildEndpointModel(
      endpoints,
      NumberedLineNames(endpoints, NumberTwins(endpoints, {}, "").numbers));
}

EndpointModel BuildEndpointModel(const std::vector<EndpointFacts>& endpoints,
                                 const std::vector<std::string>& line_names) {
  EndpointModel model;
  for (std::uint32_t d = 0; d < DEVICE_DESTINATIONS; ++d) {
    model.destinations[d].name = ENDPOINT_DESTINATION_NAMES[d];
    BuildDestination(endpoints, line_names, d, model.destinations[d]);
  }
  return model;
}

std::string TwinName(const std::string& line_name, std::size_t number) {
  if (number <= 1) return line_name;
  const std::string suffix = " (" + std::to_string(number) + ")";
  return CutName(line_name, MAX_NAME_BYTES - suffix.size()) + suffix;
}

bool IsTwinName(const std::string& line_name, const std::string& name) {
  if (name == line_name) return true;
  // "... (N)", N from 2 without a leading zero.
  const std::size_t open = name.rfind(" (");
  if (open == std::string::npos || name.size() < open + 4 ||
      name.back() != ')' || name[open + 2] == '0') {
    return false;
  }
  std::size_t number = 0;
  for (std::size_t i = open + 2; i + 1 < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 100000) return false;
    number = number * 10 + static_cast<std::size_t>(name[i] - '0');
  }
  return number >= 2 && TwinName(line_name, number) == name;
}

EndpointLine LineOfEndpoint(const EndpointFacts& endpoint) {
  EndpointLine line;
  line.flow = endpoint.flow;
  line.destination = DestinationOf(endpoint.flow);
  line.id = endpoint.id;
  line.name = CutName(endpoint.name.empty() ? endpoint.id : endpoint.name);
  return line;
}

std::string LineNameOf(const std::string& name) { return CutName(name); }

const char* EndpointMixerDestinationName(std::uint32_t d) {
  return d < ENDPOINT_DESTINATIONS ? ENDPOINT_DESTINATION_NAMES[d] : "";
}
