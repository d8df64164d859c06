#ifndef LISTFILES_LISTFILES_H
#define LISTFILES_LISTFILES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "cards/Cards.h"
#include "cards/cardList.h"
#include "report/runStatus.h"

// Reads the whole file `path` into `bytes`. A file that cannot be opened
// leaves `bytes` empty; a read error keeps what was read before it. Either is
// reported to `status`, which also notes whether `path` was read completely
// (RunStatus::inputComplete). Returns true when the whole file was read; a
// file read whole is also checked for the marks of a Windows editor, each
// of which gives a warning (windowsMarks.h).
bool readFileBytes(const std::string& path, std::string& bytes, RunStatus& status);

// Appends one card per line of the card-list file `path` to `cards` and
// returns the number of lines read.
std::size_t readCardList(const std::string& path, CardList& cards, RunStatus& status);

// Appends every line of the reference file `path` to `names`, empty lines
// included.
void readReferenceList(const std::string& path, ReferenceList& names, RunStatus& status);

// Writes `cards` to the file `path` in written form, one line per card,
// through a ReplacementFile: an ordinary file is replaced, and stays as it
// was unless the new one was written completely; a link, a file with
// several names, or one whose owner or attributes a new file cannot take,
// is written in place; a device or FIFO as it is. Returns true on success;
// a failure is reported to `status` (a directory that could not be flushed
// after the file was replaced as just that).
bool writeCardList(const std::string& path, const CardList& cards, RunStatus& status);

#endif
