// The seam's contract on the endpoint mixer over a sound server, through
// libpulse. Run by pulse_contract.sh, which starts a private server with two
// sinks and two sources; skipped when no private server is named, so that
// it never reaches a server of the machine's.
#include <stdlib.h>

#include "mixer/endpoints/endpoint_mixer.h"
#include "mixer/pulse/pulse_system.h"
#include "mixer_contract.h"

namespace {

class PulseSubject : public ContractSubject {
 public:
  MixerApi& mixer() override { return mixer_; }

 private:
  PulseSystem system_;
  EndpointMixer mixer_{system_};
};

std::unique_ptr<ContractSubject> MakePulse() {
  if (getenv("KELVARON_PRIVATE_SERVER") == nullptr) return nullptr;
  return std::make_unique<PulseSubject>();
}

INSTANTIATE_TEST_SUITE_P(Server, MixerContractTest,
                         testing::Values(ContractBackend{"Pulse", MakePulse}),
                         BackendName);

}  // namespace
