// The process-wide policies of the mixers, which each program's main()
// installs once, before anything reaches a mixer: what becomes of a wait for
// a sound server or driver that runs out of time, and where the sound
// libraries' own messages go (never to the console: the programs tell their
// failures by their notices). linux/ and windows/ define them.
#ifndef KELVARON_MIXER_MIXER_POLICIES_H_
#define KELVARON_MIXER_MIXER_POLICIES_H_

#include <string>

enum class UnansweredWaits {
  // The waiting operation's notice is shown and the process ends with status
  // 1: the waiting thread may never come back (a run).
  kEndTheRun,
  // The waiting operation fails, its caller tells its notice, and the
  // program runs on (a program that watches for devices).
  kFailTheOperation,
};

void InstallMixerPolicies(UnansweredWaits expired);

// For a command whose output must come out however its waits end
// (kelvaronctl check): `report`, where not null, is printed on standard
// output when a wait that runs out ends the process (kEndTheRun), before
// the notice. It must outlive the process's end.
void SetReportOnUnansweredWait(const std::string* report);

// For a program that watches for arrivals (kelvaronctl watch), once, on the
// thread that watches, before anything reaches a mixer: what it needs to be
// told of them. On Windows, COM's multithreaded apartment, without which no
// session manager tells of a program that starts to play.
void InstallWatchingPolicies();

#endif  // KELVARON_MIXER_MIXER_POLICIES_H_
