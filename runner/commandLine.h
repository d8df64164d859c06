#ifndef RUNNER_COMMANDLINE_H
#define RUNNER_COMMANDLINE_H

#include <optional>
#include <ostream>
#include <string>

// The three programs, for their command line.
enum class Program { cardrestore, cardrestorePlain, cardrestoreOnepass };

// The name of `program` as it prints it ("cardrestore-plain").
const char* programName(Program program);

// The version of the programs, as project(VERSION) in CMakeLists.txt gives
// it ("1.0.0").
const char* programVersion();

// The usage text that --help prints for `program`.
const char* usageText(Program program);

// The text that --version prints for `program`: "<program> (cardrestore)
// <version>", the copyright line and the licence lines.
std::string versionText(Program program);

// What a command line asks of a run.
struct RunOptions {
  // --changes: the table of changed and unmatched cards on standard output,
  // in place of the program's usual console lines.
  bool changes = false;
  // -C DIR, --directory=DIR: the directory to work in, as if started there.
  std::optional<std::string> directory;
};

// Reads a command line into `options`. The result is empty when the program
// is to run with them. Otherwise nothing is run and no file is touched, and
// the result is the exit status:
//   --help or -h (and /? in a Windows build), anywhere before "--": the
//     usage text on `out`, 0; --version likewise: versionText() on `out`,
//     0. The first of the two wins, and either wins over everything else on
//     the line, a wrong argument included;
//   otherwise the first argument that does not fit (an unknown one, one
//     after "--", --changes or the directory given twice, -C without a
//     directory): the lines "<program>: <what is wrong>" and
//     "Try '<program> --help'." on `err`, 2.
// The options are --changes, -C DIR, -CDIR, --directory=DIR and
// --directory DIR; "--" ends them, and as the programs take no operands,
// anything after it is an unexpected argument.
// When `out` cannot be written, that is reported on `err` as one line
// "<program>: cannot write standard output: <reason>" and the status is 1.
std::optional<int> answerCommandLine(Program program, int argc, const char* const argv[], RunOptions& options,
                                     std::ostream& out, std::ostream& err);

#endif
