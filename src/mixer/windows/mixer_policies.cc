// The Windows mixers' policies. Core Audio's and WINMM's calls return on
// their own and no wait of theirs is bounded by a thread of ours, and
// neither writes to the console: there is nothing to install.
#include "mixer/mixer_policies.h"

void InstallMixerPolicies(ExpiredWaits) {}
