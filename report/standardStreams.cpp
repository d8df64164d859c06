#include "report/standardStreams.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/platform.h"
#include "report/utf8.h"

namespace {

bool outputClosedAtStart = false;

// The console line for `text` in `units`, or false when `text` is to be
// written as bytes.
bool consoleLine(platform::StandardStream stream, std::string_view text, std::u16string& units) {
  if (!platform::isConsole(stream)) return false;
  if (!appendUtf16(text, units)) return false;
  units += u"\r\n";
  return true;
}

}  // namespace

void guardStandardStreams() { outputClosedAtStart = platform::protectStandardStreams(); }

bool standardOutputWasClosed() { return outputClosedAtStart; }

bool writeLine(platform::StandardStream stream, std::string_view text) {
  std::u16string units;
  if (consoleLine(stream, text, units)) {
    // Text still held in a buffer goes first, so that the console shows the
    // lines in the order they were written.
    std::cout.flush();
    std::fflush(stdout);
    const int err = platform::writeConsole(stream, units);
    errno = err;
    return err == 0;
  }
  if (stream == platform::StandardStream::error) {
    // Standard error is unbuffered; one write keeps the line in one piece.
    return std::fputs((std::string(text) + "\n").c_str(), stderr) >= 0;
  }
  errno = 0;
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout << std::endl;
  return static_cast<bool>(std::cout);
}
