// A line in the systemd journal, on Linux, where an administrator looks for
// what failed at a logon: kelvaron's notices in plain words, beside the
// fixed texts that its stderr gives the journal when systemd starts it.
// Sent in the journal's native protocol, one datagram to its socket, which
// never waits: a journal that does not take it (stopped, or its queue full)
// loses the line rather than holding up the run.
#ifndef KELVARON_NOTICE_JOURNAL_LINE_H_
#define KELVARON_NOTICE_JOURNAL_LINE_H_

#include <string>

// The journal's socket for native messages.
constexpr const char* JOURNAL_SOCKET = "/run/systemd/journal/socket";

// An entry of priority "err" (3) under the identifier "kelvaron", its
// message `text`. Returns at once, whether written or not (without a
// journal, as in a container, nothing is written).
void WriteJournalLine(const std::string& text);

// The same, to the socket at `socket_path`. False where it was not taken.
bool WriteJournalLineTo(const char* socket_path, const std::string& text);

#endif  // KELVARON_NOTICE_JOURNAL_LINE_H_
