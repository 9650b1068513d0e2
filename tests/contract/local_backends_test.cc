// The seam's contract on the backends that run in the test process alone:
// the simulated device, the endpoint mixer over endpoints held in memory
// (with and without a default for calls, its programs movable), and ALSA on
// the test card.
#include "alsa/fake_card_test.h"
#include "mixer/alsa/alsa_mixer.h"
#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer_contract.h"
#include "support/described_system.h"
#include "support/simulated_mixer.h"

namespace {

class SimulatedSubject : public ContractSubject {
 public:
  SimulatedSubject() {
    mixer_.AddDestination("Speakers",
                          {Volume(100), Mute(0), MixerList({1, 0})});
    mixer_.AddSource(0, "Wave", {Volume(200), Mute(0)});
    mixer_.AddSource(0, "CD", {Volume(300)});
    mixer_.AddDestination("Recording", {Volume(400), MuxList({1, 0, 0}),
                                        CommunicationsList({0, 0, 1})});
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
  // `communications`: with a default for calls apart (as on Windows).
  explicit DescribedSubject(bool communications = false) {
    system_.communications = communications;
    system_.routes = true;
    system_.Add(Flow::kPlayback, "Speakers", true);
    system_.Add(Flow::kPlayback, "Headphones");
    system_.Add(Flow::kRecording, "Microphone");
    system_.Add(Flow::kRecording, "Line In", true);
    system_.AddStream("Player");
    system_.AddStream("Player");
    system_.AddStream("Chime", true);
  }
  MixerApi& mixer() override { return mixer_; }

 private:
  DescribedSystem system_;
  EndpointMixer mixer_{system_};
};

// The test card in a temporary folder of its own.
class FakeCardSubject : public ContractSubject {
 public:
  MixerApi& mixer() override { return AlsaMixer(); }

 private:
  FakeCardFolder card_;
};

template <typename Subject>
std::unique_ptr<ContractSubject> Make() {
  return std::make_unique<Subject>();
}

std::unique_ptr<ContractSubject> MakeWithCalls() {
  return std::make_unique<DescribedSubject>(true);
}

INSTANTIATE_TEST_SUITE_P(
    Local, MixerContractTest,
    testing::Values(
        ContractBackend{"Simulated", Make<SimulatedSubject>},
        ContractBackend{"DescribedEndpoints", Make<DescribedSubject>},
        ContractBackend{"DescribedEndpointsWithCalls", MakeWithCalls},
        ContractBackend{"AlsaTestCard", Make<FakeCardSubject>}),
    BackendName);

}  // namespace
