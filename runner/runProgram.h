#ifndef RUNNER_RUNPROGRAM_H
#define RUNNER_RUNPROGRAM_H

#include <functional>

// Runs `body`, the whole of one program's `main`, and returns its exit
// status. An exception that escapes it (exhausted memory, for one) is
// reported on standard error as "<program>: <reason>" and gives status 1.
// Output files are only ever replaced whole, so none is left half-written,
// and an interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl-C on Windows) ends the
// program as it would have, after removing its temporary file.
int runProgram(const char* program, const std::function<int()>& body);

#endif
