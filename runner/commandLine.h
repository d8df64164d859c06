#ifndef RUNNER_COMMANDLINE_H
#define RUNNER_COMMANDLINE_H

#include <optional>
#include <ostream>
#include <string>

// A program, as its command line knows it. Each driver defines its own
// beside it (restore/restoreProgram.h, restore-plain/plainProgram.h,
// onepass/onePassProgram.h).
struct Program {
  // The name it prints ("cardrestore-plain").
  const char* name;
  // The part of its usage text that differs between the programs: what it
  // does and which files it writes, in lines of at most 79 bytes, each
  // ending in '\n'.
  const char* whatItDoes;
};

// The version of the programs, as project(VERSION) in CMakeLists.txt gives
// it ("1.0.0").
const char* programVersion();

// The usage text that --help prints for `program`.
std::string usageText(const Program& program);

// The text that --version prints for `program`: "<program> (cardrestore)
// <version>", the copyright line and the licence lines.
std::string versionText(const Program& program);

// What a command line asks of a run.
struct RunOptions {
  // --changes: the table of changed and unmatched cards on standard output,
  // in place of the program's usual console lines.
  bool changes = false;
  // -n, --dry-run: read and match as usual and print the same lines or
  // table, but open no output: no file is written, created or changed.
  bool dryRun = false;
  // -C DIR, --directory=DIR: the directory to work in, as if started there.
  std::optional<std::string> directory;
  // --apply=TABLE, --apply TABLE: the outputs from the table of --changes
  // in the file TABLE (runner/appliedTable.h) in place of matching; TABLE
  // is named as from the directory the program was started in. Of several,
  // the last counts. Not with --changes.
  std::optional<std::string> apply;
  // The bytes of TABLE, read by programMain before it enters DIR.
  std::string applyBytes;
};

// Reads a command line into `options`, as getopt_long() reads it with the
// options below, and with its messages. The result is empty when the
// program is to run with them. Otherwise nothing is run and no file is
// touched, and the result is the exit status:
//   --help or -h (and /? in a Windows build), anywhere before "--": the
//     usage text on `out`, 0; --version likewise: versionText() on `out`,
//     0. The first of the two wins, and either wins over everything else on
//     the line, a wrong argument included;
//   otherwise the first argument that does not fit: the lines
//     "<program>: <what is wrong>" and "Try '<program> --help'." on `err`,
//     2. What is wrong is said as getopt_long() says it ("unrecognized
//     option '--x'", "invalid option -- 'x'", "option '--d' is ambiguous;
//     possibilities: '--directory' '--dry-run'", "option '--changes'
//     doesn't allow an argument", "option requires an argument -- 'C'"),
//     an operand (the programs take none, also after "--") is an "extra
//     operand 'x'"; the argument is quoted by quoteAlways(), so that no
//     control byte is printed raw.
// An option may be given more than once (-nn, -n --dry-run); of several
// directories the last counts.
// --apply with --changes is refused as "options '--apply' and '--changes'
// cannot be given together", 2.
// The options are -n, --dry-run, --changes, --apply=TABLE, --apply TABLE,
// -C DIR, -CDIR, --directory=DIR and --directory DIR; short options may be joined (-nCDIR), a long one
// shortened to any prefix that is not also another's (--dir=DIR), and "--"
// ends them.
// When `out` cannot be written, that is reported on `err` as one line
// "<program>: cannot write standard output: <reason>" and the status is 1;
// a reader that went away (EPIPE) ends the text quietly, with status 0.
std::optional<int> answerCommandLine(const Program& program, int argc, const char* const argv[], RunOptions& options,
                                     std::ostream& out, std::ostream& err);

#endif
