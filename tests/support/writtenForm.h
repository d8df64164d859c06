#ifndef TESTS_SUPPORT_WRITTENFORM_H
#define TESTS_SUPPORT_WRITTENFORM_H

#include <string>
#include <string_view>

// `text` with each LF as the programs end a line they write: CR LF on
// Windows, LF elsewhere. For the expected bytes of an output file.
inline std::string asWritten(std::string_view text) {
#ifdef _WIN32
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return std::string(text);
#endif
}

#endif
