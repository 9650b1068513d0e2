// The Linux mixers' policies: the bound on every wait for a sound server
// (bounded_wait.h), and the messages of alsa-lib and of the PulseAudio client
// library, which write to stderr themselves (a server that does not answer, a
// missing plugin, "Failed to load cookie file" for a user whose home they
// cannot write to, whatever the log level).
#include "mixer/mixer_policies.h"

#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>

#include "mixer/bounded_wait.h"

namespace {

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The wait is left as failed, once the policy returns.
void FailTheOperation(const char*) {}

std::atomic<const std::string*> report_on_expiry{nullptr};

// The command's report, where it has one, then the run's end.
void EndTheRun(const char* notice) {
  if (const std::string* report = report_on_expiry.load()) {
    std::fwrite(report->data(), 1, report->size(), stdout);
    std::fflush(stdout);
  }
  EndRunOnUnansweredWait(notice);
}

}  // namespace

void InstallMixerPolicies(UnansweredWaits expired) {
  SetWaitUnansweredPolicy(
      expired == UnansweredWaits::kEndTheRun ? EndTheRun : FailTheOperation);
  snd_lib_error_set_handler(SilentAlsaError);
  // The client library's messages go to the system log instead, unless the
  // user has asked for a log of their own.
  if (getenv("PULSE_LOG") == nullptr) setenv("PULSE_LOG_SYSLOG", "1", 0);
}

// The sound server tells of every arrival on any connection.
void InstallWatchingPolicies() {}

void SetReportOnUnansweredWait(const std::string* report) {
  report_on_expiry.store(report);
}
