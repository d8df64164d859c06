#include "runner/commandLine.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "report/quoting.h"

#ifndef CARDRESTORE_VERSION
#error "CARDRESTORE_VERSION must be defined by the build (project(VERSION) in CMakeLists.txt)"
#endif

namespace {

// Windows programs also take the DOS-style "/?" and point to the README
// that comes with them, as there are no man pages there.
#ifdef _WIN32
constexpr bool kSlashQuestionMark = true;
#else
constexpr bool kSlashQuestionMark = false;
#endif

std::string makeUsage(const Program& program) {
  const std::string name = program.name;
  std::string text = "Usage: " + name + " [-n] [-C DIR] [--changes | --apply=TABLE]\n";
  text += "       " + name + " --help | --version\n\n";
  text += program.whatItDoes;
  text +=
      "A card gets the first reference name whose edit distance to its name,\n"
      "in bytes, is less than 0.2675 times the byte length of its name.\n"
      "\n"
      "Options:\n"
      "  -C DIR, --directory=DIR  work in DIR, as if started there\n"
      "  --changes                print a table of the changes in place of the\n"
      "                           usual console lines; the files are the same\n"
      "  --apply=TABLE            take the new names from TABLE, a --changes table\n"
      "  -n, --dry-run            read, match and print as usual, but write no file\n";
  text += kSlashQuestionMark ? "  -h, --help, /?           print this text and exit\n"
                             : "  -h, --help               print this text and exit\n";
  text +=
      "  --version                print the version and exit\n"
      "\n"
      "Exit status: 0 if nothing failed, 1 if a failure was reported,\n"
      "2 for a wrong command line or a directory that cannot be entered.\n";
  if (kSlashQuestionMark) {
    text +=
        "\n"
        "Started by a double-click in the folder of the two lists, the program\n"
        "keeps its window open at the end until Enter is pressed. From cmd run\n"
        "it as " + name + ".exe, from PowerShell as .\\" + name + ".exe.\n";
  }
  text += kSlashQuestionMark ? "Full text (the table, how files are written): README.txt beside the program\n"
                             : "Full text (the table, how files are written): man " + name + "\n";
  return text;
}

bool isHelp(std::string_view arg) { return kSlashQuestionMark && arg == "/?"; }

}  // namespace

const char* programVersion() { return CARDRESTORE_VERSION; }

std::string usageText(const Program& program) { return makeUsage(program); }

std::string versionText(const Program& program) {
  return std::string(program.name) + " (cardrestore) " + programVersion() +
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
  std::string wrong;  // the message, "unrecognized option '--x'"; empty: none
};

// The long options, and the short option of each that has one. A long
// option may be given by any prefix of its name that no other name shares.
enum class Option { apply, changes, directory, dryRun, help, version };
struct LongOption {
  std::string_view name;
  Option option;
  bool takesArgument;
};
constexpr LongOption kLongOptions[] = {{"apply", Option::apply, true},
                                       {"changes", Option::changes, false},
                                       {"directory", Option::directory, true},
                                       {"dry-run", Option::dryRun, false},
                                       {"help", Option::help, false},
                                       {"version", Option::version, false}};

// Reads the arguments as getopt_long() with the option string "C:hn" would,
// with its messages, but without reordering them: operands, which the
// programs do not take, are refused as "extra operand", and help and the
// version win over whatever else is wrong.
class ArgumentReader {
 public:
  ArgumentReader(int count, const char* const words[], RunOptions& into) : argc(count), argv(words), options(into) {}

  Reading read() {
    bool optionsEnded = false;
    for (next = 1; next < argc;) {
      const std::string_view arg = argv[next++];
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        if (!optionsEnded && isHelp(arg)) {
          take(Option::help, std::nullopt);
        } else if (!optionsEnded && arg == "--") {
          optionsEnded = true;
        } else {
          wrong("extra operand " + quoteAlways(arg));
        }
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg.substr(0, 2) == "--") {
        readLong(arg);
      } else {
        readShort(arg);
      }
    }
    return reading;
  }

 private:
  void wrong(const std::string& message) {
    if (reading.wrong.empty()) reading.wrong = message;
  }

  // The argument of an option that needs one and was not given it as part
  // of the same word: the next word, whatever it looks like.
  std::optional<std::string_view> nextWord() {
    if (next == argc) return std::nullopt;
    return std::string_view(argv[next++]);
  }

  void readLong(std::string_view arg) {
    const std::string_view body = arg.substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const LongOption* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const LongOption& option : kLongOptions) {
      if (option.name == name) {
        found = &option;
        matches = 1;
        break;
      }
      if (option.name.substr(0, name.size()) == name) {
        found = &option;
        ++matches;
        candidates += " '--" + std::string(option.name) + "'";
      }
    }
    if (matches == 0) return wrong("unrecognized option " + quoteAlways(arg));
    if (matches > 1) return wrong("option " + quoteAlways(arg) + " is ambiguous; possibilities:" + candidates);
    const std::string full = "--" + std::string(found->name);
    if (!found->takesArgument) {
      if (equals != std::string_view::npos) return wrong("option '" + full + "' doesn't allow an argument");
      return take(found->option, std::nullopt);
    }
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      value = body.substr(equals + 1);
    } else {
      value = nextWord();
    }
    if (!value) return wrong("option '" + full + "' requires an argument");
    take(found->option, value);
  }

  void readShort(std::string_view arg) {
    for (std::size_t i = 1; i < arg.size(); ++i) {
      const char letter = arg[i];
      if (letter == 'h') {
        take(Option::help, std::nullopt);
      } else if (letter == 'n') {
        take(Option::dryRun, std::nullopt);
      } else if (letter == 'C') {
        // The rest of the word is the directory, or else the next word.
        const std::optional<std::string_view> value = i + 1 < arg.size() ? arg.substr(i + 1) : nextWord();
        if (!value) return wrong("option requires an argument -- 'C'");
        return take(Option::directory, value);
      } else {
        wrong("invalid option -- " + quoteAlways(std::string_view(&arg[i], 1)));
      }
    }
  }

  void take(Option option, std::optional<std::string_view> value) {
    switch (option) {
      case Option::help:
      case Option::version:
        if (reading.answer == Reading::Answer::run) {
          reading.answer = option == Option::help ? Reading::Answer::help : Reading::Answer::version;
        }
        break;
      // An option given again means what it meant the first time; a
      // directory given again replaces the one before, as with getopt.
      case Option::changes:
        options.changes = true;
        break;
      case Option::dryRun:
        options.dryRun = true;
        break;
      case Option::directory:
        options.directory = std::string(*value);
        break;
      case Option::apply:
        options.apply = std::string(*value);
        break;
    }
  }

  int argc;
  const char* const* argv;
  RunOptions& options;
  int next = 1;
  Reading reading;
};

}  // namespace

std::optional<int> answerCommandLine(const Program& program, int argc, const char* const argv[], RunOptions& options,
                                     std::ostream& out, std::ostream& err) {
  options = RunOptions{};
  const std::string name = program.name;
  Reading reading = ArgumentReader(argc, argv, options).read();
  if (reading.wrong.empty() && options.apply && options.changes)
    reading.wrong = "options '--apply' and '--changes' cannot be given together";
  if (reading.answer == Reading::Answer::run) {
    if (reading.wrong.empty()) return std::nullopt;
    // Both lines go out in one piece.
    err << name + ": " + reading.wrong + "\nTry '" + name + " --help'.\n" << std::flush;
    return 2;
  }
  options = RunOptions{};
  errno = 0;
  out << (reading.answer == Reading::Answer::help ? usageText(program) : versionText(program)) << std::flush;
  if (!out) {
    const int reason = errno != 0 ? errno : EIO;
    if (reason == EPIPE) return 0;  // the reader has all it wanted
    err << name + ": cannot write standard output: " + std::strerror(reason) + '\n' << std::flush;
    return 1;
  }
  return 0;
}
