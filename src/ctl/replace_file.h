// Writes a file whole or not at all: the text goes to a new file beside it,
// which then takes its place in one step, so a save that fails part-way
// (a full disk, a folder that cannot be written) leaves the old file as it
// was, and a reader never sees half a file. Each platform has its file.
// Only a regular file is replaced: through a symbolic link, the file it
// leads to, in its own folder, the link kept; anything else at the path (a
// folder, a FIFO, a device, a link that leads nowhere) is refused and left
// as it is. A save's temporary file does not outlive it: one left by a save
// that was killed goes at the next save in that folder.
#ifndef KELVARON_CTL_REPLACE_FILE_H_
#define KELVARON_CTL_REPLACE_FILE_H_

#include <string>

// Replaces the file at `path` (or makes it) with `text`; false, with
// `error` telling why, when it could not or must not, the file then being
// as it was.
bool ReplaceWholeFile(const std::string& path, const std::string& text,
                      std::string& error);

#endif  // KELVARON_CTL_REPLACE_FILE_H_
