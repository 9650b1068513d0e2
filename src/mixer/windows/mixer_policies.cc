// The Windows mixers' policies. Core Audio's and WINMM's calls return on
// their own, and neither writes to the console: there is nothing to install
// for them. (watch bounds each apply's Core Audio calls itself, on a
// thread of their own: windows/bounded_endpoint_system.h.)
#include "mixer/mixer_policies.h"

#include <objbase.h>

void InstallMixerPolicies(UnansweredWaits) {}

// No wait of a command's ends the process here.
void SetReportOnUnansweredWait(const std::string*) {}

// Never uninitialised: the end of the process releases it. The watching
// thread's own Core Audio system (the events') asks for a single-threaded
// apartment when it starts, finds this one and runs in it. Each apply's
// system is made and called on a worker thread of its own
// (bounded_endpoint_system.h), whose Start opens a single-threaded
// apartment for that thread alone, closed again by its Stop.
void InstallWatchingPolicies() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}
