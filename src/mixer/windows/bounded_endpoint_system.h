// The endpoints of one apply of watch, within one bound: every call
// of a system made for it runs on a thread of its own, and the apply
// waits for each only until its bound, counted from its start, runs out. A
// Core Audio call that hangs cannot be left by its thread, so that call
// fails, every later one fails at once, and the thread is left to itself
// with the system it made and owns: the program runs on. Calls hand their
// arguments over by copy and take their results back by copy, so that a
// call that returns after it was given up writes to nothing of the
// caller's.
#ifndef KELVARON_MIXER_WINDOWS_BOUNDED_ENDPOINT_SYSTEM_H_
#define KELVARON_MIXER_WINDOWS_BOUNDED_ENDPOINT_SYSTEM_H_

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"

class BoundedEndpointSystem : public EndpointSystem {
 public:
  // `make` makes the system, on the thread that then calls it; it says
  // whether it keeps a default for calls. A system that cannot be made, or a
  // thread that cannot be started, fails every call.
  using Maker = std::function<std::unique_ptr<EndpointSystem>()>;
  BoundedEndpointSystem(Maker make, bool has_communications_default,
                        std::chrono::milliseconds bound);
  ~BoundedEndpointSystem() override;
  BoundedEndpointSystem(const BoundedEndpointSystem&) = delete;
  BoundedEndpointSystem& operator=(const BoundedEndpointSystem&) = delete;

  bool Start() override;
  bool Describe(std::vector<EndpointFacts>* endpoints) override;
  bool ReadVolume(const std::string& endpoint, std::uint32_t* level) override;
  bool WriteVolume(const std::string& endpoint, std::uint32_t level) override;
  bool ReadMute(const std::string& endpoint, bool* muted) override;
  bool WriteMute(const std::string& endpoint, bool muted) override;
  bool MakeDefault(const std::string& endpoint) override;
  bool HasCommunicationsDefault() const override {
    return has_communications_default_;
  }
  bool MakeCommunicationsDefault(const std::string& endpoint) override;
  void Stop() override;
  bool DescribeStreams(std::vector<StreamFacts>* streams) override;
  StreamWrite WriteStreamVolume(const std::string& stream,
                                std::uint32_t level) override;
  StreamWrite WriteStreamMute(const std::string& stream, bool muted) override;
  StreamWrite MoveStream(const std::string& stream,
                         const std::string& endpoint) override;

  // Whether a call was given up, its thread left to itself.
  bool given_up() const { return given_up_; }

  // What a call hands back, in the block the thread and the apply
  // share.
  struct Results {
    bool ok = false;
    std::uint32_t level = 0;
    bool muted = false;
    StreamWrite write = StreamWrite::kFailed;
    std::vector<EndpointFacts> endpoints;
    std::vector<StreamFacts> streams;
  };
  struct Shared;

 private:
  // Runs `call` on the thread; false when it did not end within the bound
  // (or the thread is gone), and from then on.
  bool Run(std::function<void(EndpointSystem&, Results&)> call);

  Shared* shared_ = nullptr;
  HANDLE thread_ = nullptr;
  bool has_communications_default_;
  std::chrono::steady_clock::time_point deadline_;
  bool given_up_ = false;
};

#endif  // KELVARON_MIXER_WINDOWS_BOUNDED_ENDPOINT_SYSTEM_H_
