#ifndef CARDS_LINES_H
#define CARDS_LINES_H

#include <cstddef>
#include <string_view>

// The line rule of both list files, the card list and the reference list.
//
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

#endif
