#ifndef REPORT_STANDARDSTREAMS_H
#define REPORT_STANDARDSTREAMS_H

#include <string_view>

#include "platform/console.h"

// Lines of text on standard output and standard error. A line goes to a
// file, a pipe or a POSIX terminal as its bytes. Where the stream is a
// console window (Windows), a line whose bytes are valid UTF-8 is written as
// the characters it encodes, so that the console shows them whatever its
// code page; a line that is not valid UTF-8 is written as its bytes there
// too.

// Puts the null device in the place of a standard stream that was closed at
// start (platform::protectStandardStreams) and remembers whether standard
// output was. Called once, before anything is written.
void guardStandardStreams();

// True when standard output was closed at start.
bool standardOutputWasClosed();

// Writes `text` and a line end to `stream` and flushes it, after everything
// written to standard output before. Returns false when the write failed,
// with errno as the failed write left it (0 where it set none).
bool writeLine(platform::StandardStream stream, std::string_view text);

#endif
