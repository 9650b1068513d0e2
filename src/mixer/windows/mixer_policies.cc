// The Windows mixers' policies. Core Audio's and WINMM's calls return on
// their own, and neither writes to the console: there is nothing to install
// for them. (watch bounds each apply's Core Audio calls itself, on a
// thread of their own: windows/bounded_endpoint_system.h.)
#include "mixer/mixer_policies.h"

#include <objbase.h>

void InstallMixerPolicies(ExpiredWaits) {}

// No wait of a command's ends the process here.
void SetReportOnExpiredWait(const std::string*) {}

// Never uninitialised: the end of the process releases it. The Core Audio
// systems, asking for an apartment of their own later, run in this one.
void InstallWatchingPolicies() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}
