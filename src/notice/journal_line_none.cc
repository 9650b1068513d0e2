#include "notice/journal_line.h"

// Built without libsystemd: the notices' stderr lines are all the journal
// gets.
void WriteJournalLine(const std::string&) {}
