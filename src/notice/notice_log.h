// The system's log of failures, where administrators collect them: each
// notice of a kelvaron run and of an apply under watch is also
// written there, besides the way its program presents it. On Windows, one
// error event per notice in the Application log, from the source
// "Kelvaron" that the Windows Installer package registers; without that
// source (a copy from the .zip), nothing. Elsewhere nothing here: a
// program's stderr and stdout already reach the journal.
#ifndef KELVARON_NOTICE_NOTICE_LOG_H_
#define KELVARON_NOTICE_NOTICE_LOG_H_

// Safe on any thread; returns at once, whether written or not.
void LogNotice(const char* text);

#endif  // KELVARON_NOTICE_NOTICE_LOG_H_
