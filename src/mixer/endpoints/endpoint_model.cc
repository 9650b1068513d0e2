#include "mixer/endpoints/endpoint_model.h"

#include <algorithm>

#include "mixer/mixer_api.h"

namespace {

constexpr std::size_t MAX_NAME_BYTES = MIXER_LONG_NAME_CHARS - 1;

// `name` cut to 63 bytes at a character boundary.
std::string LineName(const std::string& name) {
  if (name.size() <= MAX_NAME_BYTES) return name;
  std::size_t end = MAX_NAME_BYTES;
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

void BuildDestination(const std::vector<EndpointFacts>& endpoints,
                      std::uint32_t d, EndpointDestination& dest) {
  std::vector<std::string> names(endpoints.size());
  for (std::size_t i = 0; i < endpoints.size(); ++i) {
    EndpointLine line = LineOfEndpoint(endpoints[i]);
    if (line.destination != d) continue;
    names[i] = std::move(line.name);
    dest.sources.push_back(i);
  }
  // Only the first endpoint that claims to be the default is taken as it.
  const auto first_default =
      std::find_if(dest.sources.begin(), dest.sources.end(),
                   [&](std::size_t i) { return endpoints[i].is_default; });
  const std::size_t chosen =
      first_default == dest.sources.end() ? endpoints.size() : *first_default;
  std::sort(dest.sources.begin(), dest.sources.end(),
            [&](std::size_t a, std::size_t b) {
              if ((a == chosen) != (b == chosen)) return a == chosen;
              if (names[a] != names[b]) return names[a] < names[b];
              if (endpoints[a].id != endpoints[b].id) {
                return endpoints[a].id < endpoints[b].id;
              }
              return a < b;
            });
  for (std::size_t i : dest.sources) dest.source_names.push_back(names[i]);
  dest.selected = chosen < endpoints.size() ? 0 : -1;
  dest.communications = FirstCommunicationsDefault(endpoints, dest.sources);
}

}  // namespace

EndpointModel BuildEndpointModel(const std::vector<EndpointFacts>& endpoints) {
  EndpointModel model;
  for (std::uint32_t d = 0; d < ENDPOINT_DESTINATIONS; ++d) {
    model.destinations[d].name = ENDPOINT_DESTINATION_NAMES[d];
    BuildDestination(endpoints, d, model.destinations[d]);
  }
  return model;
}

EndpointLine LineOfEndpoint(const EndpointFacts& endpoint) {
  EndpointLine line;
  line.flow = endpoint.flow;
  line.destination = DestinationOf(endpoint.flow);
  line.id = endpoint.id;
  line.name = LineName(endpoint.name.empty() ? endpoint.id : endpoint.name);
  return line;
}

std::string LineNameOf(const std::string& name) { return LineName(name); }
