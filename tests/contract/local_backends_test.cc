// The seam's contract on the backends that run in the test process alone:
// the simulated device, the endpoint mixer over endpoints held in memory,
// and ALSA on the test card.
#include <stdlib.h>

#include <filesystem>

#include "mixer/alsa/alsa_mixer.h"
#include "support/described_system.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "support/simulated_mixer.h"
#include "mixer_contract.h"

namespace {

class SimulatedSubject : public ContractSubject {
 public:
  SimulatedSubject() {
    mixer_.AddDestination("Speakers",
                          {Volume(100), Mute(0), MixerList({1, 0})});
    mixer_.AddSource(0, "Wave", {Volume(200), Mute(0)});
    mixer_.AddSource(0, "CD", {Volume(300)});
    mixer_.AddDestination("Recording", {Volume(400), MuxList({1, 0, 0})});
    mixer_.AddSource(1, "Mic", {Volume(500), Mute(1)});
    mixer_.AddSource(1, "Line", {Volume(600)});
    mixer_.AddSource(1, "Phone", {});
  }
  MixerApi& mixer() override { return mixer_; }

 private:
  SimulatedMixer mixer_;
};

class DescribedSubject : public ContractSubject {
 public:
  DescribedSubject() {
    system_.Add(Flow::kPlayback, "Speakers", true);
    system_.Add(Flow::kPlayback, "Headphones");
    system_.Add(Flow::kRecording, "Microphone");
    system_.Add(Flow::kRecording, "Line In", true);
  }
  MixerApi& mixer() override { return mixer_; }

 private:
  DescribedSystem system_;
  EndpointMixer mixer_{system_};
};

// The test card in a temporary folder of its own (its state and its log).
class FakeCardSubject : public ContractSubject {
 public:
  FakeCardSubject() {
    char pattern[] = "/tmp/kelvaron-contract-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
    setenv("ALSA_CONFIG_PATH", FAKE_CARD_CONF, 1);
    setenv("KELVARON_FAKE_STATE", (dir_ / "state").c_str(), 1);
    setenv("KELVARON_FAKE_LOG", (dir_ / "writes").c_str(), 1);
    setenv("KELVARON_FAKE_CARD", "mux", 1);
    unsetenv("KELVARON_FAKE_FAIL");
  }
  ~FakeCardSubject() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  MixerApi& mixer() override { return AlsaMixer(); }

 private:
  std::filesystem::path dir_;
};

template <typename Subject>
std::unique_ptr<ContractSubject> Make() {
  return std::make_unique<Subject>();
}

INSTANTIATE_TEST_SUITE_P(
    Local, MixerContractTest,
    testing::Values(ContractBackend{"Simulated", Make<SimulatedSubject>},
                    ContractBackend{"DescribedEndpoints",
                                    Make<DescribedSubject>},
                    ContractBackend{"AlsaTestCard", Make<FakeCardSubject>}),
    BackendName);

}  // namespace
