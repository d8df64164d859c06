#ifndef REPORT_STANDARDSTREAMS_H
#define REPORT_STANDARDSTREAMS_H

#include <string_view>

// Lines of text on standard output and standard error, written as their
// bytes.

enum class StandardStream { output, error };

// Puts the null device in the place of a standard stream that was closed at
// start (platform::protectStandardStreams) and remembers whether standard
// output was. Called once, before anything is written.
void guardStandardStreams();

// True when standard output was closed at start.
bool standardOutputWasClosed();

// Writes `text` and a line end to `stream` and flushes it, after everything
// written to standard output before. Returns false when the write failed,
// with errno as the failed write left it (0 where it set none).
bool writeLine(StandardStream stream, std::string_view text);

#endif
