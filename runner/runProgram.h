#ifndef RUNNER_RUNPROGRAM_H
#define RUNNER_RUNPROGRAM_H

#include <functional>

// Runs `body`, the whole of one program's `main`, and returns its exit
// status. An exception that escapes it (exhausted memory, for one) is
// reported on standard error as "<program>: <reason>" and gives status 1.
// An interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl-C on Windows) ends the program
// as it would have, after removing its temporary file, so that an output
// that is replaced is either as it was or complete. On Windows a program
// that is alone on its console (started by a double-click) then waits for
// Enter, so that its window stays open to be read.
int runProgram(const char* program, const std::function<int()>& body);

#endif
