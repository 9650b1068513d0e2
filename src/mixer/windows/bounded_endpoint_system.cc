#include "mixer/windows/bounded_endpoint_system.h"

#include <utility>

using Results = BoundedEndpointSystem::Results;

// Owned by the apply and the thread together: the last to let go of
// it deletes it.
struct BoundedEndpointSystem::Shared {
  BoundedEndpointSystem::Maker make;
  HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::function<void(EndpointSystem&, Results&)> call;
  Results results;
  volatile LONG quit = 0;
  volatile LONG owners = 2;

  ~Shared() {
    if (go != nullptr) CloseHandle(go);
    if (done != nullptr) CloseHandle(done);
  }
  void LetGo() {
    if (InterlockedDecrement(&owners) == 0) delete this;
  }
};

namespace {

DWORD WINAPI Work(void* data) {
  auto* shared = static_cast<BoundedEndpointSystem::Shared*>(data);
  {
    std::unique_ptr<EndpointSystem> system = shared->make();
    while (WaitForSingleObject(shared->go, INFINITE) == WAIT_OBJECT_0 &&
           InterlockedCompareExchange(&shared->quit, 0, 0) == 0) {
      shared->results = Results{};
      if (system) shared->call(*system, shared->results);
      SetEvent(shared->done);
    }
    if (system) system->Stop();
  }
  shared->LetGo();
  return 0;
}

}  // namespace

BoundedEndpointSystem::BoundedEndpointSystem(Maker make,
                                             bool has_communications_default,
                                             std::chrono::milliseconds bound)
    : has_communications_default_(has_communications_default),
      deadline_(std::chrono::steady_clock::now() + bound) {
  auto* shared = new Shared;
  shared->make = std::move(make);
  if (shared->go != nullptr && shared->done != nullptr) {
    thread_ = CreateThread(nullptr, 0, Work, shared, 0, nullptr);
  }
  if (thread_ == nullptr) {
    delete shared;
    given_up_ = true;
    return;
  }
  shared_ = shared;
}

BoundedEndpointSystem::~BoundedEndpointSystem() {
  if (shared_ == nullptr) return;
  InterlockedExchange(&shared_->quit, 1);
  SetEvent(shared_->go);  // the thread ends after its call, if it is in one
  if (!given_up_) {
    // Its system lets go of what it holds on its own thread, within what is
    // left of the bound.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    WaitForSingleObject(
        thread_, left.count() > 0 ? static_cast<DWORD>(left.count()) : 0);
  }
  CloseHandle(thread_);
  shared_->LetGo();
}

bool BoundedEndpointSystem::Run(
    std::function<void(EndpointSystem&, Results&)> call) {
  if (given_up_) return false;
  shared_->call = std::move(call);
  SetEvent(shared_->go);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  const HANDLE waits[] = {shared_->done, thread_};
  if (WaitForMultipleObjects(2, waits, FALSE,
                             left.count() > 0 ? static_cast<DWORD>(left.count())
                                              : 0) == WAIT_OBJECT_0) {
    return true;
  }
  given_up_ = true;
  return false;
}

bool BoundedEndpointSystem::Start() {
  return Run([](EndpointSystem& s, Results& r) { r.ok = s.Start(); }) &&
         shared_->results.ok;
}

bool BoundedEndpointSystem::Describe(std::vector<EndpointFacts>* endpoints) {
  if (!Run([](EndpointSystem& s, Results& r) {
        r.ok = s.Describe(&r.endpoints);
      }) ||
      !shared_->results.ok) {
    return false;
  }
  *endpoints = std::move(shared_->results.endpoints);
  return true;
}

bool BoundedEndpointSystem::ReadVolume(const std::string& endpoint,
                                       std::uint32_t* level) {
  if (!Run([endpoint](EndpointSystem& s, Results& r) {
        r.ok = s.ReadVolume(endpoint, &r.level);
      }) ||
      !shared_->results.ok) {
    return false;
  }
  *level = shared_->results.level;
  return true;
}

bool BoundedEndpointSystem::WriteVolume(const std::string& endpoint,
                                        std::uint32_t level) {
  return Run([endpoint, level](EndpointSystem& s, Results& r) {
           r.ok = s.WriteVolume(endpoint, level);
         }) &&
         shared_->results.ok;
}

bool BoundedEndpointSystem::ReadMute(const std::string& endpoint, bool* muted) {
  if (!Run([endpoint](EndpointSystem& s, Results& r) {
        r.ok = s.ReadMute(endpoint, &r.muted);
      }) ||
      !shared_->results.ok) {
    return false;
  }
  *muted = shared_->results.muted;
  return true;
}

bool BoundedEndpointSystem::WriteMute(const std::string& endpoint, bool muted) {
  return Run([endpoint, muted](EndpointSystem& s, Results& r) {
           r.ok = s.WriteMute(endpoint, muted);
         }) &&
         shared_->results.ok;
}

bool BoundedEndpointSystem::MakeDefault(const std::string& endpoint) {
  return Run([endpoint](EndpointSystem& s, Results& r) {
           r.ok = s.MakeDefault(endpoint);
         }) &&
         shared_->results.ok;
}

bool BoundedEndpointSystem::MakeCommunicationsDefault(
    const std::string& endpoint) {
  return Run([endpoint](EndpointSystem& s, Results& r) {
           r.ok = s.MakeCommunicationsDefault(endpoint);
         }) &&
         shared_->results.ok;
}

void BoundedEndpointSystem::Stop() {
  Run([](EndpointSystem& s, Results&) { s.Stop(); });
}

bool BoundedEndpointSystem::DescribeStreams(std::vector<StreamFacts>* streams) {
  streams->clear();
  if (!Run([](EndpointSystem& s, Results& r) {
        r.ok = s.DescribeStreams(&r.streams);
      }) ||
      !shared_->results.ok) {
    return false;
  }
  *streams = std::move(shared_->results.streams);
  return true;
}

EndpointSystem::StreamWrite BoundedEndpointSystem::WriteStreamVolume(
    const std::string& stream, std::uint32_t level) {
  if (!Run([stream, level](EndpointSystem& s, Results& r) {
        r.write = s.WriteStreamVolume(stream, level);
      })) {
    return StreamWrite::kFailed;
  }
  return shared_->results.write;
}

EndpointSystem::StreamWrite BoundedEndpointSystem::WriteStreamMute(
    const std::string& stream, bool muted) {
  if (!Run([stream, muted](EndpointSystem& s, Results& r) {
        r.write = s.WriteStreamMute(stream, muted);
      })) {
    return StreamWrite::kFailed;
  }
  return shared_->results.write;
}

EndpointSystem::StreamWrite BoundedEndpointSystem::MoveStream(
    const std::string& stream, const std::string& endpoint) {
  if (!Run([stream, endpoint](EndpointSystem& s, Results& r) {
        r.write = s.MoveStream(stream, endpoint);
      })) {
    return StreamWrite::kFailed;
  }
  return shared_->results.write;
}
