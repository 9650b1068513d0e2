// The contract of the mixer seam (mixer_api.h), as one suite that every
// backend runs: a backend is a name and a way to make a mixer over a device
// that has a line with a volume and a mute control and a single-select list
// of at least two items.
#ifndef KELVARON_TESTS_CONTRACT_MIXER_CONTRACT_H_
#define KELVARON_TESTS_CONTRACT_MIXER_CONTRACT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mixer/mixer_api.h"

// A mixer and whatever it stands on, for the length of one test.
class ContractSubject {
 public:
  virtual ~ContractSubject() = default;
  virtual MixerApi& mixer() = 0;
};

struct ContractBackend {
  std::string name;
  // nullptr when the backend cannot run here; the test is then skipped.
  std::function<std::unique_ptr<ContractSubject>()> make;
};

// Names the backend in test output.
inline void PrintTo(const ContractBackend& backend, std::ostream* out) {
  *out << backend.name;
}

// Opens device 0 of the backend's mixer for each test, and closes it after.
class MixerContractTest : public testing::TestWithParam<ContractBackend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The line of destination `d` (source < 0) or of its source `source`.
  MixerLine Line(std::uint32_t d, long source = -1);
  // Looks up the control of `type` on line `line_id`; the result code.
  std::uint32_t Lookup(std::uint32_t line_id, std::uint32_t type,
                       MixerControl* control);
  // A details request for all of `control`'s items, held in `items`.
  static MixerControlDetails Request(const MixerControl& control,
                                     std::vector<std::uint32_t>& items);
  // The items of `control`; empty when they cannot be read.
  std::vector<std::uint32_t> Read(const MixerControl& control);
  std::uint32_t Write(const MixerControl& control,
                      std::vector<std::uint32_t> items);
  // The first line (in destination, then source order) that has a control
  // of each of `types`, with those controls; false when none has.
  bool FindLineWith(std::uint32_t type_a, std::uint32_t type_b, MixerControl* a,
                    MixerControl* b);
  // Every line that has a control of each of `types`, with those controls.
  std::vector<std::pair<MixerControl, MixerControl>> LinesWith(
      std::uint32_t type_a, std::uint32_t type_b);

  MixerApi& mixer() { return subject_->mixer(); }

  std::unique_ptr<ContractSubject> subject_;
  MixerHandle handle_ = 0;
  bool open_ = false;
};

// For INSTANTIATE_TEST_SUITE_P: the backend's name as the test's.
inline std::string BackendName(
    const testing::TestParamInfo<ContractBackend>& info) {
  return info.param.name;
}

#endif  // KELVARON_TESTS_CONTRACT_MIXER_CONTRACT_H_
