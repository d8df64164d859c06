#ifndef RUNNER_PROGRAMMAIN_H
#define RUNNER_PROGRAMMAIN_H

#include <functional>

#include "runner/commandLine.h"

// The whole `main` of `program`. It answers the command line
// (answerCommandLine on standard output and standard error), then enters
// the directory of -C before anything else is done: one that cannot be
// entered is reported as "<program>: cannot enter <dir>: <reason>", with
// the directory quoted by quoteName(), and gives status 2, with no file
// touched. Then `run` gets the options, under
// runProgram, and its result is the exit status.
int programMain(const Program& program, int argc, const char* const argv[],
                const std::function<int(const RunOptions&)>& run);

#endif
