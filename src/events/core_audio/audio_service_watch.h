// Tells the watching thread that the Windows audio service (AudioSrv, which
// the endpoint builder's restart restarts too) stopped, or runs again. The
// service control manager's notification is delivered as an APC to the
// thread that started the watch, while that thread waits alertably
// (WaitForMultipleObjectsEx with bAlertable); Take then tells what it heard.
// Where the service cannot be watched (none of that name, as under Wine),
// nothing is told: the enumerator failing is the only sign left.
#ifndef KELVARON_EVENTS_CORE_AUDIO_AUDIO_SERVICE_WATCH_H_
#define KELVARON_EVENTS_CORE_AUDIO_AUDIO_SERVICE_WATCH_H_

#include <windows.h>
#include <winsvc.h>

class AudioServiceWatch {
 public:
  AudioServiceWatch() = default;
  ~AudioServiceWatch();
  AudioServiceWatch(const AudioServiceWatch&) = delete;
  AudioServiceWatch& operator=(const AudioServiceWatch&) = delete;

  // False when the service cannot be watched.
  bool Start();

  enum class Change { kNone, kStopped, kRunning };
  // What the service did since the last call, after an alertable wait that
  // ran the notification; the watch goes on for the next change.
  Change Take();

 private:
  static void CALLBACK Notified(void* context);
  // Asks to be told when the service leaves the state it was last seen in.
  void Arm();

  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
  SERVICE_NOTIFYW notify_{};
  bool running_ = true;  // as last seen
  bool armed_ = false;
  Change heard_ = Change::kNone;
};

#endif  // KELVARON_EVENTS_CORE_AUDIO_AUDIO_SERVICE_WATCH_H_
