#ifndef RUNNER_COMMANDLINE_H
#define RUNNER_COMMANDLINE_H

#include <optional>
#include <ostream>

// The three programs, for their command line.
enum class Program { cardrestore, cardrestorePlain, cardrestoreOnepass };

// The name of `program` as it prints it ("cardrestore-plain").
const char* programName(Program program);

// The version of the programs, as project(VERSION) in CMakeLists.txt gives
// it ("1.0.0").
const char* programVersion();

// The usage text that --help prints for `program`.
const char* usageText(Program program);

// Answers a command line that asks for anything but a run. With no argument
// the result is empty and the program runs. Otherwise nothing is run and
// no file is touched, and the result is the exit status:
//   --help or -h (and /? in a Windows build): the usage text on `out`, 0;
//   --version: one line "<program> <version>" on `out`, 0;
//   anything else, also a second argument after a valid one: the lines
//     "<program>: unexpected argument '<arg>'" and
//     "Try '<program> --help'." on `err`, 2.
// When `out` cannot be written, that is reported on `err` as one line
// "<program>: cannot write standard output: <reason>" and the status is 1.
std::optional<int> answerCommandLine(Program program, int argc, const char* const argv[], std::ostream& out,
                                     std::ostream& err);

#endif
