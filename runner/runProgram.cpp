#include "runner/runProgram.h"

#include <exception>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/platform.h"
#include "report/standardStreams.h"

namespace {

// The status of `body`, or 1 after an exception escapes it, which is
// reported as one line "<program>: <reason>".
int runReportingExceptions(const char* program, const std::function<int()>& body) {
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
  const int status = runReportingExceptions(program, body);
  // Started by a double-click, the program has a console window of its
  // own, which closes when it ends: it waits, after everything else, until
  // what the run printed has been read.
  if (platform::aloneOnConsole()) {
    writeLine(platform::StandardStream::output, "Press Enter to close this window.");
    platform::waitForEnter();
  }
  return status;
}
