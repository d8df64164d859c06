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
             "to \"repairedCards.txt\". It prints nothing.\n";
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
  std::string text = "Usage: " + name + " [--help | --version]\n\n";
  text += whatItDoes(program);
  text +=
      "\n"
      "Each card gets the first reference name, in file order, whose edit\n"
      "distance to the card's name, counted in bytes, is less than 0.2675 times\n"
      "the byte length of the card's name. An output file is replaced only when\n"
      "every input it is made from was read completely, and only once its new\n"
      "contents are complete.\n"
      "\n"
      "Options:\n";
  text += kSlashQuestionMark ? "  -h, --help, /?  print this text and exit\n"
                               "      --version   print the version and exit\n"
                             : "  -h, --help     print this text and exit\n"
                               "      --version  print the version and exit\n";
  text +=
      "\n"
      "Exit status: 0 when nothing failed, 1 when a failure was reported on\n"
      "standard error, 2 for an unexpected argument.\n"
      "\n";
  text += kSlashQuestionMark ? "More: README.txt beside the program\n" : "More: man " + name + "\n";
  return text;
}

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
  static const std::string texts[] = {makeUsage(Program::cardrestore), makeUsage(Program::cardrestorePlain),
                                      makeUsage(Program::cardrestoreOnepass)};
  return texts[static_cast<int>(program)].c_str();
}

std::optional<int> answerCommandLine(Program program, int argc, const char* const argv[], std::ostream& out,
                                     std::ostream& err) {
  if (argc < 2) return std::nullopt;
  const std::string name = programName(program);
  // Each message goes out in one piece.
  const auto say = [&err](const std::string& text) { err << text << std::flush; };
  const std::string_view first = argv[1];
  const bool help = isHelp(first);
  const bool version = first == "--version";
  if (!(help || version) || argc > 2) {
    const std::string unexpected = help || version ? argv[2] : argv[1];
    say(name + ": unexpected argument '" + unexpected + "'\nTry '" + name + " --help'.\n");
    return 2;
  }
  errno = 0;
  out << (help ? std::string(usageText(program)) : name + ' ' + programVersion() + '\n') << std::flush;
  if (!out) {
    const int reason = errno != 0 ? errno : EIO;
    say(name + ": cannot write standard output: " + std::strerror(reason) + '\n');
    return 1;
  }
  return 0;
}
