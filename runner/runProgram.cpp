#include "runner/runProgram.h"

#include <exception>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/platform.h"
#include "report/standardStreams.h"

namespace {

int runBody(const char* program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    writeLine(platform::StandardStream::error, std::string(program) + ": out of memory");
  } catch (const std::exception& e) {
    writeLine(platform::StandardStream::error, std::string(program) + ": " + e.what());
  }
  return 1;
}

}  // namespace

int runProgram(const char* program, const std::function<int()>& body) {
  guardStandardStreams();
  platform::ignoreWriteSignals();
  platform::removeTemporariesOnInterrupt();
  const int status = runBody(program, body);
  // Started by a double-click, the program has a console window of its
  // own, which closes when it ends: it waits, after everything else, until
  // what the run printed has been read.
  if (platform::aloneOnConsole()) {
    writeLine(platform::StandardStream::output, "Press Enter to close this window.");
    platform::waitForEnter();
  }
  return status;
}
