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

// Calls `onLine` for each line of `text`, in order. A line is the bytes up to
// the next line end, which is not part of it; the last line needs no line
// end, and a text that ends with one has no extra empty line after it. Where
// the platform reads CR LF as a line end (Windows), a CR right before a LF
// belongs to the line end.
template <typename OnLine>
void forEachLine(std::string_view text, bool crLfIsLineEnd, OnLine&& onLine) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool terminated = end != std::string_view::npos;
    if (!terminated) end = text.size();
    std::size_t stop = end;
    if (terminated && crLfIsLineEnd && stop > pos && text[stop - 1] == '\r') --stop;
    onLine(text.substr(pos, stop - pos));
    pos = terminated ? end + 1 : end;
  }
}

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
