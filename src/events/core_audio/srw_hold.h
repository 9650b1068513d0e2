// The one way a lock is held on Windows here: a slim reader/writer lock
// taken exclusively for the life of a scope (as std::lock_guard holds a
// std::mutex on Linux, which the Windows toolchain's library may lack).
#ifndef KELVARON_EVENTS_CORE_AUDIO_SRW_HOLD_H_
#define KELVARON_EVENTS_CORE_AUDIO_SRW_HOLD_H_

#include <windows.h>

class SrwHold {
 public:
  explicit SrwHold(SRWLOCK& lock) : lock_(lock) {
    AcquireSRWLockExclusive(&lock_);
  }
  ~SrwHold() { ReleaseSRWLockExclusive(&lock_); }
  SrwHold(const SrwHold&) = delete;
  SrwHold& operator=(const SrwHold&) = delete;

 private:
  SRWLOCK& lock_;
};

#endif  // KELVARON_EVENTS_CORE_AUDIO_SRW_HOLD_H_
