#include "mixer/pulse/pulse_connection.h"

#include <algorithm>
#include <chrono>

#include "mixer/bounded_wait.h"
#include "mixer/pulse/pulse_client.h"

namespace {

// How often a wait for the server looks whether a signal cut it short.
constexpr std::chrono::milliseconds CUT_SHORT_LOOK{100};

bool Broken(pa_context* context) {
  return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
}

}  // namespace

bool PulseConnection::StillReady() {
  if (context_ == nullptr) return false;
  // One that went shows so once what the server sent is taken in.
  while (pa_mainloop_iterate(loop_, 0, nullptr) > 0) {
  }
  return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseConnection::Open() {
  Close();
  unanswered_ = true;
  loop_ = pa_mainloop_new();
  if (loop_ != nullptr) context_ = NewClientContext(pa_mainloop_get_api(loop_));
  if (context_ == nullptr || !StartConnecting(context_)) {
    Close();
    return false;
  }
  BoundedWait wait(PULSE_CONNECT_NOTICE);
  while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
    if (!Iterate(wait)) {
      Close();
      return false;
    }
  }
  unanswered_ = false;
  return true;
}

void PulseConnection::Close() {
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  if (loop_ != nullptr) {
    pa_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

bool PulseConnection::Iterate(const BoundedWait& wait) {
  if (wait.expired() || Broken(context_)) return false;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
      wait.deadline() - BoundedWait::Clock::now());
  if (left.count() <= 0) {
    // The bound is out, and the program's policy is being told (or is about
    // to be): the wait is left once it has been, without polling meanwhile.
    wait.AwaitExpiry();
    return false;
  }
  // A signal that cuts the wait short interrupts the poll; one that lands
  // between the check above and the poll is seen at the next look, at most
  // CUT_SHORT_LOOK later, not at the bound.
  const int timeout = static_cast<int>(std::min<long long>(
      std::chrono::microseconds(CUT_SHORT_LOOK).count(), left.count()));
  if (pa_mainloop_prepare(loop_, timeout) < 0 || pa_mainloop_poll(loop_) < 0 ||
      pa_mainloop_dispatch(loop_) < 0) {
    return false;
  }
  return !Broken(context_);
}

bool PulseConnection::Finish(pa_operation* operation, const char* notice) {
  if (operation == nullptr) {
    // Not sent: the connection went, or was dropped.
    if (context_ == nullptr || Broken(context_)) unanswered_ = true;
    return false;
  }
  bool expired = false;
  if (context_ != nullptr) {
    BoundedWait wait(notice);
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
      if (!Iterate(wait)) {
        expired = wait.expired();
        break;
      }
    }
  }
  if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
    pa_operation_cancel(operation);
  }
  // Left unfinished: the wait ran out or the connection went.
  if (expired || (context_ != nullptr && Broken(context_))) unanswered_ = true;
  const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
  pa_operation_unref(operation);
  // A server that did not answer in time is not asked again on this
  // connection: what the caller still has to do fails at once.
  if (expired) Close();
  return done;
}

void PulseConnection::Pause(std::chrono::milliseconds pause) {
  if (context_ == nullptr) return;
  const auto until = std::chrono::steady_clock::now() + pause;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || Broken(context_)) return;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 ||
        pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0) {
      return;
    }
  }
}

void PulseConnection::OnSuccess(pa_context*, int success, void* userdata) {
  *static_cast<bool*>(userdata) = success != 0;
}

bool PulseConnection::Request(pa_operation* operation, const char* notice) {
  return Finish(operation, notice) && succeeded_;
}

PulseConnection::Presence PulseConnection::StillThere(pa_operation* query,
                                                      const bool& same,
                                                      const char* notice) {
  if (!Finish(query, notice)) return Presence::kUnanswered;
  return same ? Presence::kThere : Presence::kGone;
}
