// The connection that PulseSystem and its streams (PulseStreams) share: one
// context on a main loop of its own, made by Open without ever starting a
// server, and every wait on it bounded (bounded_wait.h) with the notice of
// the mixer operation that waits, nested in the waits of the caller. A wait
// that runs out drops the connection: every later request fails at once,
// and the next Open connects again.
#ifndef KELVARON_MIXER_PULSE_PULSE_CONNECTION_H_
#define KELVARON_MIXER_PULSE_PULSE_CONNECTION_H_

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>

#include "notice/notice_texts.h"

class BoundedWait;

// The notices of the mixer operations that wait for the server.
inline constexpr const char* PULSE_CONNECT_NOTICE = NOTICE_NO_DEVICE;
inline constexpr const char* PULSE_DESCRIBE_NOTICE = NOTICE_OPEN;
inline constexpr const char* PULSE_WRITE_NOTICE = NOTICE_WRITE;
// Making a device the default is a write of a single-select list.
inline constexpr const char* PULSE_DEFAULT_NOTICE = NOTICE_WRITE_SINGLE_SELECT;

class PulseConnection {
 public:
  PulseConnection() = default;
  ~PulseConnection() { Close(); }
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Connects anew. False when the server cannot be reached within the
  // bound.
  bool Open();
  // Whether the connection made by the last Open still stands.
  bool StillReady();
  void Close();
  // Null while not connected.
  pa_context* context() const { return context_; }
  // Whether the server left a request unanswered (or could not be reached)
  // since the last Open.
  bool unanswered() const { return unanswered_; }

  // Waits for `operation` (which may be null: a request that could not be
  // sent) to finish, and lets go of it. False when it did not; when its wait
  // ran out, the connection is dropped.
  bool Finish(pa_operation* operation, const char* notice);

  // A request whose reply says only whether it succeeded is sent with
  // OnSuccess and reply() for its callback, and finished by Request: true
  // when it was answered with success.
  static void OnSuccess(pa_context*, int success, void* userdata);
  void* reply() { return &succeeded_; }
  bool Request(pa_operation* operation, const char* notice);

  // Waits `pause` for nothing but what the server may send meanwhile: the
  // pause between two questions whose answer is to change.
  void Pause(std::chrono::milliseconds pause);

  // What the server answered about an object listed earlier: `query` asks
  // for what is at its index now, and its callback sets `same` when that is
  // the same object.
  enum class Presence { kThere, kGone, kUnanswered };
  Presence StillThere(pa_operation* query, const bool& same,
                      const char* notice);

 private:
  // Runs the main loop once; false when the wait is to be left: the bound
  // has run out, or the connection has failed.
  bool Iterate(const BoundedWait& wait);

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool succeeded_ = false;  // the reply to the last request
  bool unanswered_ = false;
};

#endif  // KELVARON_MIXER_PULSE_PULSE_CONNECTION_H_
