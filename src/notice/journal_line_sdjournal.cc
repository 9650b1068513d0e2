#include <syslog.h>
#include <systemd/sd-journal.h>

#include "notice/journal_line.h"

void WriteJournalLine(const std::string& text) {
  // A datagram to the journal's socket: it never waits for the journal.
  sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%i", LOG_ERR,
                  "SYSLOG_IDENTIFIER=kelvaron", nullptr);
}
