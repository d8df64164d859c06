/*
 * Turns a command line into either the options of a run or a finished answer with its exit status.
 * readArguments() walks the words once and notes the options, the first request for help or
 * version and the first error. answerCommandLine() then decides which of these counts: help or
 * version first, then the error, then the run. The program's name in the texts and messages comes
 * from the Program value, not from argv.
 */
#include "runner/commandLine.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#ifndef CARDRESTORE_VERSION
#error "CARDRESTORE_VERSION must be defined by the build (project(VERSION) in CMakeLists.txt)"
#endif

namespace {

// What each program does and which files it writes, the part of the usage
// text that differs between them.
const char* whatItDoes(Program program) {
  switch (program) {
    case Program::cardrestore:
      return "Repairs misspelt card names. Reads the card list \"scrambled.txt\" and the\n"
             "correctly spelt names \"reference.txt\" from the current directory, writes\n"
             "the repaired cards to \"repairedCards.txt\" and the card list as read to\n"
             "\"scrambledList.txt\", and prints a line for each repaired card and two\n"
             "lines of statistics.\n";
    case Program::cardrestorePlain:
      return "Repairs misspelt card names. Reads the card list \"scrambled.txt\" and the\n"
             "correctly spelt names \"reference.txt\" from the current directory, writes\n"
             "the repaired cards to \"repairedCards.txt\" and the card list as read to\n"
             "\"scrambledList.txt\", and prints a line for each repaired card.\n";
    case Program::cardrestoreOnepass:
      return "Repairs misspelt card names. Reads the card list \"scrambled.txt\" from the\n"
             "current directory and writes it as read to \"cardOutput.txt\", then reads\n"
             "the correctly spelt names \"reference.txt\" and writes the repaired cards\n"
             "to \"repairedCards.txt\". Without --changes it prints nothing.\n";
  }
  return "";
}

// Windows programs also take the DOS-style "/?" and point to the README
// that comes with them, as there are no man pages there.
#ifdef _WIN32
constexpr bool kSlashQuestionMark = true;
#else
constexpr bool kSlashQuestionMark = false;
#endif

std::string makeUsage(Program program) {
  const std::string name = programName(program);
  std::string text = "Usage: " + name + " [-C DIR] [--changes]\n";
  text += "       " + name + " --help | --version\n\n";
  text += whatItDoes(program);
  text +=
      "\n"
      "Each card gets the first reference name, in file order, whose edit\n"
      "distance to the card's name, counted in bytes, is less than 0.2675 times\n"
      "the byte length of the card's name. An output file is written only when\n"
      "every input it is made from was read completely. A regular file of its\n"
      "own is replaced atomically once its new contents are complete; a link, a\n"
      "file with other names, or one whose owner or attributes a new file cannot\n"
      "keep is written in place; a device or FIFO is written as it is.\n"
      "\n"
      "An input that starts with a UTF-8 byte-order mark, or that has Windows\n"
      "(CR LF) line ends where LF alone ends a line, is read as its bytes, with\n"
      "a warning on standard error.\n"
      "\n"
      "Options:\n"
      "  -C DIR, --directory=DIR\n"
      "                  work in DIR, as if started there\n"
      "      --changes   print a table of the changes in place of the usual\n"
      "                  console lines (below); the files are the same\n";
  text += kSlashQuestionMark ? "  -h, --help, /?  print this text and exit\n"
                             : "  -h, --help      print this text and exit\n";
  text +=
      "      --version   print the version and exit\n"
      "      --          end the options\n"
      "\n"
      "The table of --changes is tab-separated: a header line \"line, status,\n"
      "name as read, new name, distance, largest passing\", then in list order\n"
      "one row for each card whose name was changed (\"repaired\") and each card\n"
      "that no reference name passes (\"unmatched\", no new name, distance \"-\").\n"
      "\"line\" is the card's line in \"scrambled.txt\", \"largest passing\" the\n"
      "largest distance its name's length allows (\"-\" for an empty name). In\n"
      "names, tab, CR, backslash and other control bytes are written as \\t, \\r,\n"
      "\\\\ and \\xHH (upper-case hex).\n"
      "\n"
      "Exit status: 0 when nothing failed, 1 when a failure was reported on\n"
      "standard error, 2 for a wrong command line or a directory that cannot\n"
      "be entered.\n"
      "\n";
  if (kSlashQuestionMark) {
    text +=
        "Started by a double-click in the folder of the two lists, the program\n"
        "keeps its window open at the end until Enter is pressed. From cmd run\n"
        "it as " + name + ".exe, from PowerShell as .\\" + name + ".exe.\n"
        "\n";
  }
  text += kSlashQuestionMark ? "More: README.txt beside the program\n" : "More: man " + name + "\n";
  return text;
}

// The comparison is exact: "--he" and "-hh" are not help requests and end as unexpected arguments.
bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h" || (kSlashQuestionMark && arg == "/?"); }

}  // namespace

const char* programName(Program program) {
  switch (program) {
    case Program::cardrestore: return "cardrestore";
    case Program::cardrestorePlain: return "cardrestore-plain";
    case Program::cardrestoreOnepass: return "cardrestore-onepass";
  }
  return "cardrestore";
}

const char* programVersion() { return CARDRESTORE_VERSION; }

const char* usageText(Program program) {
  // Built on the first call and kept, so that the returned pointers stay valid after the function
  // ends. The entries must stand in the order of the enumerators of Program, as the value is the
  // index: cardrestoreOnepass is 2 and takes the third text.
  static const std::string texts[] = {makeUsage(Program::cardrestore), makeUsage(Program::cardrestorePlain),
                                      makeUsage(Program::cardrestoreOnepass)};
  return texts[static_cast<int>(program)].c_str();
}

std::string versionText(Program program) {
  return std::string(programName(program)) + " (cardrestore) " + programVersion() +
         "\n"
         "Copyright (C) 2026 the cardrestore authors.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

namespace {

// A command line read from left to right: the options of a run, whether
// help or the version was asked for first, and the first thing wrong.
struct Reading {
  enum class Answer { run, help, version } answer = Answer::run;
  std::string wrong;  // the message, "unexpected argument 'x'"; empty: none
};

Reading readArguments(int argc, const char* const argv[], RunOptions& options) {
  Reading reading;
  // Keeps the first message and drops later ones: "-x --changes --changes" reports '-x', not the
  // doubled option.
  const auto wrong = [&reading](const std::string& message) {
    if (reading.wrong.empty()) reading.wrong = message;
  };
  const auto unexpected = [&wrong](std::string_view arg) { wrong("unexpected argument '" + std::string(arg) + "'"); };
  const auto setDirectory = [&](std::string_view option, std::string_view dir) {
    // Tests whether a directory was given, not whether it is non-empty, so a second one after an
    // empty first is still refused. All spellings share this one slot, and the message names the
    // later spelling.
    if (options.directory) {
      wrong("option '" + std::string(option) + "' given twice");
    } else {
      options.directory = std::string(dir);
    }
  };
  bool changesGiven = false;
  bool optionsEnded = false;
  // Starts after the program name, so argv is not read at all when argc is 0. An error does not
  // end the loop, because a --help further on still has to be found.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded) {  // the programs take no operands
      unexpected(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (isHelp(arg) || arg == "--version") {
      // The first request stays: after --help, a later --version finds the answer no longer `run`
      // and changes nothing.
      if (reading.answer == Reading::Answer::run) {
        reading.answer = isHelp(arg) ? Reading::Answer::help : Reading::Answer::version;
      }
    } else if (arg == "--changes") {
      if (changesGiven) wrong("option '--changes' given twice");
      changesGiven = true;
    } else if (arg == "-C" || arg == "--directory") {
      // The last word has no successor to take. Otherwise the ++i below consumes the next word, so
      // that the loop does not read it as an option: in "-C --help" the directory is "--help" and
      // no help is printed.
      if (i + 1 == argc) {
        wrong("option '" + std::string(arg) + "' needs a directory");
      } else {
        setDirectory(arg, argv[++i]);
      }
    } else if (arg.substr(0, 2) == "-C") {
      // The exact "-C" is matched further up. Were this prefix test first, "-C lists" would give
      // an empty directory and leave "lists" as an unexpected argument.
      setDirectory("-C", arg.substr(2));
    } else if (arg.substr(0, 12) == "--directory=") {
      // The prefix "--directory=" is 12 bytes long, so "--directory=a b" leaves "a b". With
      // nothing after the equals sign the directory is an empty string, which is not the same as
      // unset.
      setDirectory("--directory", arg.substr(12));
    } else {
      unexpected(arg);
    }
  }
  options.changes = changesGiven;
  return reading;
}

}  // namespace

std::optional<int> answerCommandLine(Program program, int argc, const char* const argv[], RunOptions& options,
                                     std::ostream& out, std::ostream& err) {
  // Clears what the caller's options held, as setDirectory() would take a directory already
  // present for a repeated option.
  options = RunOptions{};
  const std::string name = programName(program);
  const Reading reading = readArguments(argc, argv, options);
  if (reading.answer == Reading::Answer::run) {
    if (reading.wrong.empty()) return std::nullopt;
    // Both lines go out in one piece.
    err << name + ": " + reading.wrong + "\nTry '" + name + " --help'.\n" << std::flush;
    return 2;
  }
  // Words beside --help or --version may have set options; no run follows, so they are cleared
  // again.
  options = RunOptions{};
  // Cleared so that a value left by an earlier call is not reported as the reason of a failed
  // write.
  errno = 0;
  out << (reading.answer == Reading::Answer::help ? std::string(usageText(program)) : versionText(program))
      << std::flush;
  // The flush above makes a failure of buffered output show here, before status 0 is returned.
  if (!out) {
    // A stream can fail without errno being set, for instance when it has no buffer; EIO then
    // gives the line a reason.
    const int reason = errno != 0 ? errno : EIO;
    err << name + ": cannot write standard output: " + std::strerror(reason) + '\n' << std::flush;
    return 1;
  }
  return 0;
}
