// The endpoints of one apply of watch, within one bound: every call
// of a system made for it runs on a thread of its own, and the apply
// waits for each only until its bound, counted from its start, runs out. A
// Core Audio call that hangs cannot be left by its thread, so that call
// fails, every later one fails at once, and the thread is left to itself
// with the system it made and owns: the program runs on. Calls hand their
// arguments over by copy and take their results back by copy, so that a
// call that returns after it was left unanswered writes to nothing of the
// caller's. The system made there opens COM's apartment for that thread
// (a single-threaded one, CoreAudioSystem::Start) and closes it again.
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
  // `make` makes the system, on the thread that then calls it. A system
  // that cannot be made, or a thread that cannot be started, fails every
  // call. Its capabilities are the made system's, as it found the platform
  // when it started; and it tells a call left unanswered (Unanswered), so that
  // its apply can be tried again.
  using Maker = std::function<std::unique_ptr<EndpointSystem>()>;
  BoundedEndpointSystem(Maker make, std::chrono::milliseconds bound);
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
  bool MakeCommunicationsDefault(const std::string& endpoint) override;
  void Stop() override;
  bool DescribeStreams(std::vector<StreamFacts>* streams) override;
  StreamWrite WriteStreamVolume(const std::string& stream,
                                std::uint32_t level) override;
  StreamWrite WriteStreamMute(const std::string& stream, bool muted) override;
  StreamWrite RouteStream(const std::string& stream,
                          const std::string& endpoint) override;

  // Whether a call was left unanswered past the bound, its thread left to
  // itself.
  bool Unanswered() const override { return unanswered_; }

  struct Shared;

 private:
  // Runs `call` on the thread; false when it did not end within the bound
  // (or the thread is gone), and from then on.
  bool Run(std::function<void(EndpointSystem&)> call);
  // What `call` returns on the thread, handed back by copy; `failed` when
  // it did not end within the bound, or the system could not be made.
  template <typename Result, typename Call>
  Result Ask(Result failed, Call call);
  // Whether `call` succeeded on the thread, filling a value of its own,
  // then copied to `out`.
  template <typename Value, typename Call>
  bool Fetch(Value* out, Call call);

  Shared* shared_ = nullptr;
  HANDLE thread_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool unanswered_ = false;
};

#endif  // KELVARON_MIXER_WINDOWS_BOUNDED_ENDPOINT_SYSTEM_H_
