#include "report/standardStreams.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/platform.h"

namespace {

bool outputClosedAtStart = false;

}  // namespace

void guardStandardStreams() { outputClosedAtStart = platform::protectStandardStreams(); }

bool standardOutputWasClosed() { return outputClosedAtStart; }

bool writeLine(StandardStream stream, std::string_view text) {
  if (stream == StandardStream::error) {
    // Standard error is unbuffered; one write keeps the line in one piece.
    return std::fputs((std::string(text) + "\n").c_str(), stderr) >= 0;
  }
  errno = 0;
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout << std::endl;
  return static_cast<bool>(std::cout);
}
