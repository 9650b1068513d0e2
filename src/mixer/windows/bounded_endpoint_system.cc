/*
 * Runs each EndpointSystem call on one worker thread, which makes and owns its own system. All
 * calls share one deadline, fixed at construction. Run hands a call over through Shared (the call,
 * a go event and a done event) and waits for done, or for the thread's end, only until the
 * deadline. The first wait that fails marks the object unanswered, and every later call then fails
 * at once. Ask and Fetch wrap Run, so results come back in values the call owns, never through the
 * caller's pointers. Shared is deleted by whichever of the worker and the destructor lets go last.
 */
#include "mixer/windows/bounded_endpoint_system.h"

#include <optional>
#include <utility>

// Owned by the apply and the thread together: the last to let go of
// it deletes it.
struct BoundedEndpointSystem::Shared {
  BoundedEndpointSystem::Maker make;
  // Both events reset automatically, so each SetEvent releases a single wait.
  HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::function<void(EndpointSystem&)> call;
  // Read with InterlockedCompareExchange(&quit, 0, 0) as an atomic read.
  volatile LONG quit = 0;
  // One owner is the object and one is the worker thread; each calls LetGo exactly once.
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

// The system is made and destroyed on this thread. Its scope closes before LetGo, so the system
// never outlives Shared.
DWORD WINAPI Work(void* data) {
  auto* shared = static_cast<BoundedEndpointSystem::Shared*>(data);
  {
    std::unique_ptr<EndpointSystem> system = shared->make();
    // Once quit is set, a go from the destructor ends the loop without running a call.
    while (WaitForSingleObject(shared->go, INFINITE) == WAIT_OBJECT_0 &&
           InterlockedCompareExchange(&shared->quit, 0, 0) == 0) {
      // When make returned null, the call is skipped but done is still signalled. Ask then returns
      // `failed`, since the result was never written.
      if (system) shared->call(*system);
      SetEvent(shared->done);
    }
    if (system) system->Stop();
  }
  shared->LetGo();
  return 0;
}

}  // namespace

BoundedEndpointSystem::BoundedEndpointSystem(Maker make,
                                             std::chrono::milliseconds bound)
    : deadline_(std::chrono::steady_clock::now() + bound) {
  capabilities_.retries = true;
  auto* shared = new Shared;
  shared->make = std::move(make);
  if (shared->go != nullptr && shared->done != nullptr) {
    // The thread is started only when both events exist.
    thread_ = CreateThread(nullptr, 0, Work, shared, 0, nullptr);
  }
  if (thread_ == nullptr) {
    // No thread holds Shared, so it is deleted directly. unanswered_ makes every Run fail, and
    // shared_ stays null for the destructor.
    delete shared;
    unanswered_ = true;
    return;
  }
  shared_ = shared;
}

BoundedEndpointSystem::~BoundedEndpointSystem() {
  if (shared_ == nullptr) return;
  InterlockedExchange(&shared_->quit, 1);
  SetEvent(shared_->go);  // the thread ends after its call, if it is in one
  // An unanswered thread may be stuck in its call, so the destructor does not wait for it.
  if (!unanswered_) {
    // Its system lets go of what it holds on its own thread, within what is
    // left of the bound.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    // Waits at most what is left of the bound; with none left, this only polls.
    WaitForSingleObject(
        thread_, left.count() > 0 ? static_cast<DWORD>(left.count()) : 0);
  }
  CloseHandle(thread_);
  // If the thread is still running, its own LetGo deletes Shared later.
  shared_->LetGo();
}

bool BoundedEndpointSystem::Run(std::function<void(EndpointSystem&)> call) {
  if (unanswered_) return false;
  // The previous call ended (its done was seen), so the worker no longer uses `call` when it is
  // replaced.
  shared_->call = std::move(call);
  SetEvent(shared_->go);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  const HANDLE waits[] = {shared_->done, thread_};
  // Only done counts as success; the thread's end or a timeout does not. With a 2000 ms bound and
  // 1500 ms used, it waits 500 ms.
  if (WaitForMultipleObjects(2, waits, FALSE,
                             left.count() > 0 ? static_cast<DWORD>(left.count())
                                              : 0) == WAIT_OBJECT_0) {
    return true;
  }
  unanswered_ = true;
  return false;
}

template <typename Result, typename Call>
Result BoundedEndpointSystem::Ask(Result failed, Call call) {
  // Shared by the call and this one: a call that returns after it was
  // left unanswered writes to its own copy alone.
  auto result = std::make_shared<Result>(failed);
  if (!Run([result, call](EndpointSystem& s) { *result = call(s); })) {
    return failed;
  }
  return std::move(*result);
}

template <typename Value, typename Call>
bool BoundedEndpointSystem::Fetch(Value* out, Call call) {
  std::optional<Value> got =
      Ask(std::optional<Value>(), [call](EndpointSystem& s) {
        // The value is made on the worker thread and copied to `out` only on success, so `out` is
        // untouched on failure.
        Value value{};
        return call(s, value) ? std::optional<Value>(std::move(value))
                              : std::nullopt;
      });
  if (!got) return false;
  *out = std::move(*got);
  return true;
}

bool BoundedEndpointSystem::Start() {
  // What it can do is asked once, of the started system.
  std::optional<Capabilities> started =
      Ask(std::optional<Capabilities>(), [](EndpointSystem& s) {
        return s.Start() ? std::optional<Capabilities>(s.capabilities())
                         : std::nullopt;
      });
  if (!started) return false;
  capabilities_ = *started;
  // retries is forced to true whatever the started system reports.
  capabilities_.retries = true;  // its own, whatever the system's
  return true;
}

bool BoundedEndpointSystem::Describe(std::vector<EndpointFacts>* endpoints) {
  return Fetch(endpoints, [](EndpointSystem& s, auto& facts) {
    return s.Describe(&facts);
  });
}

bool BoundedEndpointSystem::ReadVolume(const std::string& endpoint,
                                       std::uint32_t* level) {
  return Fetch(level, [endpoint](EndpointSystem& s, auto& read) {
    return s.ReadVolume(endpoint, &read);
  });
}

bool BoundedEndpointSystem::WriteVolume(const std::string& endpoint,
                                        std::uint32_t level) {
  return Ask(false, [endpoint, level](EndpointSystem& s) {
    return s.WriteVolume(endpoint, level);
  });
}

bool BoundedEndpointSystem::ReadMute(const std::string& endpoint, bool* muted) {
  return Fetch(muted, [endpoint](EndpointSystem& s, auto& read) {
    return s.ReadMute(endpoint, &read);
  });
}

bool BoundedEndpointSystem::WriteMute(const std::string& endpoint, bool muted) {
  return Ask(false, [endpoint, muted](EndpointSystem& s) {
    return s.WriteMute(endpoint, muted);
  });
}

bool BoundedEndpointSystem::MakeDefault(const std::string& endpoint) {
  return Ask(false,
             [endpoint](EndpointSystem& s) { return s.MakeDefault(endpoint); });
}

bool BoundedEndpointSystem::MakeCommunicationsDefault(
    const std::string& endpoint) {
  return Ask(false, [endpoint](EndpointSystem& s) {
    return s.MakeCommunicationsDefault(endpoint);
  });
}

void BoundedEndpointSystem::Stop() {
  // Once unanswered, this returns at once without stopping the system.
  Run([](EndpointSystem& s) { s.Stop(); });
}

bool BoundedEndpointSystem::DescribeStreams(std::vector<StreamFacts>* streams) {
  // Unlike Describe, the list is emptied even when the call fails.
  streams->clear();
  return Fetch(streams, [](EndpointSystem& s, auto& facts) {
    return s.DescribeStreams(&facts);
  });
}

EndpointSystem::StreamWrite BoundedEndpointSystem::WriteStreamVolume(
    const std::string& stream, std::uint32_t level) {
  return Ask(StreamWrite::kFailed, [stream, level](EndpointSystem& s) {
    return s.WriteStreamVolume(stream, level);
  });
}

EndpointSystem::StreamWrite BoundedEndpointSystem::WriteStreamMute(
    const std::string& stream, bool muted) {
  return Ask(StreamWrite::kFailed, [stream, muted](EndpointSystem& s) {
    return s.WriteStreamMute(stream, muted);
  });
}

EndpointSystem::StreamWrite BoundedEndpointSystem::RouteStream(
    const std::string& stream, const std::string& endpoint) {
  return Ask(StreamWrite::kFailed, [stream, endpoint](EndpointSystem& s) {
    return s.RouteStream(stream, endpoint);
  });
}
