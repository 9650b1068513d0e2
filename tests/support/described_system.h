// For the tests: a system's endpoints held in memory, for the endpoint
// mixer. `fail` names an operation that fails every time; `calls` records
// the operations asked for, in order.
#ifndef KELVARON_SUPPORT_DESCRIBED_SYSTEM_H_
#define KELVARON_SUPPORT_DESCRIBED_SYSTEM_H_

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"
#include "mixer/level_scale.h"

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
    e.facts.id = "id-" + std::string(name);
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

  bool Start() override { return Call("Start"); }
  bool Describe(std::vector<EndpointFacts>* facts) override {
    if (!Call("Describe")) return false;
    facts->clear();
    for (const DescribedEndpoint& e : endpoints) facts->push_back(e.facts);
    return true;
  }
  bool ReadVolume(std::size_t i, std::uint32_t* level) override {
    if (!Call("ReadVolume")) return false;
    *level = endpoints.at(i).volume;
    return true;
  }
  bool WriteVolume(std::size_t i, std::uint32_t level) override {
    if (!Call("WriteVolume")) return false;
    endpoints.at(i).volume = level;
    return true;
  }
  bool ReadMute(std::size_t i, bool* muted) override {
    if (!Call("ReadMute")) return false;
    *muted = endpoints.at(i).muted;
    return true;
  }
  bool WriteMute(std::size_t i, bool muted) override {
    if (!Call("WriteMute")) return false;
    endpoints.at(i).muted = muted;
    return true;
  }
  bool MakeDefault(std::size_t i) override {
    if (!Call("MakeDefault")) return false;
    for (DescribedEndpoint& e : endpoints) {
      if (e.facts.flow == endpoints.at(i).facts.flow) {
        e.facts.is_default = false;
      }
    }
    endpoints.at(i).facts.is_default = true;
    return true;
  }
  void Stop() override { calls.push_back("Stop"); }

  std::vector<DescribedEndpoint> endpoints;
  std::string fail;
  std::vector<std::string> calls;

 private:
  bool Call(const char* op) {
    calls.push_back(op);
    return fail != op;
  }
};

#endif  // KELVARON_SUPPORT_DESCRIBED_SYSTEM_H_
