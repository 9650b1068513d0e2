// A line in the systemd journal, on Linux, where an administrator looks for
// what failed at a logon: kelvaron's notices in plain words, beside the
// fixed texts that its stderr gives the journal when systemd starts it.
// Written with libsystemd (journal_line_sdjournal.cc); a build without it
// writes nothing (journal_line_none.cc).
#ifndef KELVARON_NOTICE_JOURNAL_LINE_H_
#define KELVARON_NOTICE_JOURNAL_LINE_H_

#include <string>

// An entry of priority "err" under the identifier "kelvaron", its message
// `text`. Returns at once, whether written or not (without a journal, as in
// a container, nothing is written).
void WriteJournalLine(const std::string& text);

#endif  // KELVARON_NOTICE_JOURNAL_LINE_H_
