/*
 * Runs answerCommandLine() in memory and checks its results together: the exit status, the text on
 * both streams and the RunOptions it fills in. Most tests are tables whose rows pair a list of
 * arguments with what must come out; the loop under each table feeds its rows through answer(),
 * which gives every call fresh options and streams, so that no row depends on the one before. The
 * help and version texts are compared whole with usageText() and versionText(), and what those two
 * say is checked on its own.
 */
#include "runner/commandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "onepass/onePassProgram.h"
#include "restore-plain/plainProgram.h"
#include "restore/restoreProgram.h"

namespace {

// What one call left behind. An empty status means that the program is to run; a number means that
// it is to end with that exit status. The texts are copies, so they outlive the streams they were
// written to.
struct Answer {
  std::optional<int> status;
  std::string out, err;
  RunOptions options;
};

// Calls answerCommandLine() as main() would, with the arguments alone given by the test. The
// pointers put into argv point into the strings of `args`, which must therefore stay unchanged
// until the call is over.
Answer answer(const Program& program, const std::vector<std::string>& args) {
  // This path matches none of the program names, so a message that took its name from argv[0]
  // instead of `program` would fail the comparisons below.
  std::vector<const char*> argv{"/some/where/the-binary"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Answer a;
  // The count leaves out the closing null pointer: for {"-n"} the vector holds three pointers and
  // argc is 2.
  a.status = answerCommandLine(program, static_cast<int>(argv.size()) - 1, argv.data(), a.options, out, err);
  a.out = out.str();
  a.err = err.str();
  return a;
}

// For the tests that must hold for each of the drivers. A program added here is held to the same
// help, version and no-argument behaviour.
const Program programs[] = {restoreProgram, plainRestoreProgram, onePassProgram};

#ifdef _WIN32
// Turns "/?" into a third spelling of help in the tests below, and makes them expect it in the
// usage text.
constexpr bool slashQuestionMarkIsHelp = true;
#else
// Here "/?" is a plain word, so the tests expect it to be refused as an operand and to be absent
// from the usage text.
constexpr bool slashQuestionMarkIsHelp = false;
#endif

}  // namespace

TEST(CommandLine, NoArgumentIsARun) {
  for (const Program& program : programs) {
    EXPECT_EQ(std::nullopt, answer(program, {}).status);
    std::ostringstream out, err;
    RunOptions options;
    // With argc 0 argv may be null, so the call must look at the count before it reads any
    // element.
    EXPECT_EQ(std::nullopt, answerCommandLine(program, 0, nullptr, options, out, err));  // not even a program name
    EXPECT_EQ("", out.str() + err.str());
  }
}

TEST(CommandLine, HelpAndVersion) {
  for (const Program& program : programs) {
    const std::string name = program.name;
    std::vector<std::string> helps = {"--help", "-h"};
    if (slashQuestionMarkIsHelp) helps.emplace_back("/?");
    for (const std::string& help : helps) {
      const Answer a = answer(program, {help});
      EXPECT_EQ(0, a.status) << name << ' ' << help;
      EXPECT_EQ(usageText(program), a.out) << name << ' ' << help;
      EXPECT_EQ("", a.err) << name << ' ' << help;
    }
    const Answer version = answer(program, {"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(versionText(program), version.out);
    EXPECT_EQ("", version.err);
    EXPECT_EQ(0U, version.out.rfind(name + " (cardrestore) " + programVersion() + "\nCopyright (C) 2026 ", 0))
        << version.out;
    // The line breaks at both ends demand that the licence stands on a line of its own.
    EXPECT_NE(std::string::npos, version.out.find("\nLicense MIT: <https://opensource.org/licenses/MIT>.\n"));
  }
  // The version is three numbers joined by dots, as project() gives it.
  const std::string v = programVersion();
  // Together the conditions leave just three runs of digits with single dots between them. "1.0.0"
  // passes, "1.0" fails on the count of dots, and "1..0" has two dots but fails on the pair. The
  // test for an empty string comes first because front() and back() need a character.
  EXPECT_TRUE(!v.empty() && v.find_first_not_of("0123456789.") == std::string::npos &&
              std::count(v.begin(), v.end(), '.') == 2 && v.front() != '.' && v.back() != '.' &&
              v.find("..") == std::string::npos)
      << v;
}

// --help and --version win over everything else on the line, wherever they
// stand before "--"; the first of the two wins over the other.
TEST(CommandLine, HelpAndVersionWinWhereverTheyStand) {
  // `help` tells which text must win: true for the usage text, false for the version text.
  struct Case {
    std::vector<std::string> args;
    bool help;
  };
  // Some rows hold an error that would give status 2 by itself: -x is unknown, --d fits two
  // options, and the last -C lacks its directory. Status 0 for them shows that an error found
  // first does not end the search for --help or --version. In "-nh" the h is found behind another
  // short option, and "--he" and "--vers" are found as prefixes.
  const Case cases[] = {
      {{"--changes", "--help"}, true},
      {{"-C", "nowhere", "-h"}, true},
      {{"-x", "--help", "extra"}, true},
      {{"--help", "--help"}, true},
      {{"--help", "--version"}, true},
      {{"--version", "--help"}, false},
      {{"--changes", "--changes", "--version"}, false},
      {{"--version", "-C"}, false},
      {{"--he"}, true},
      {{"-nh"}, true},
      {{"--d", "--vers"}, false},
  };
  for (const Case& c : cases) {
    const Answer a = answer(restoreProgram, c.args);
    const std::string where = testing::PrintToString(c.args);
    EXPECT_EQ(0, a.status) << where;
    EXPECT_EQ(c.help ? std::string(usageText(restoreProgram)) : versionText(restoreProgram), a.out) << where;
    EXPECT_EQ("", a.err) << where;
    // Options that stood before the winning --help must not show either: after "--changes --help"
    // `changes` is still false.
    EXPECT_FALSE(a.options.changes || a.options.directory || a.options.dryRun) << where;
  }
}

// The options of a run, in any order and in each of their forms.
TEST(CommandLine, OptionsOfARun) {
  // The last two members have defaults, so a row may stop after the directory when it expects
  // neither a dry run nor a table.
  struct Case {
    std::vector<std::string> args;
    bool changes;
    std::optional<std::string> directory;
    bool dryRun = false;
    std::optional<std::string> apply = std::nullopt;
  };
  // In "-nClists" n takes no argument, so C is read as the next option and the rest, "lists", is
  // its directory. An option that needs a value takes the next word even if that looks like an
  // option: after "--apply --changes" the table is named "--changes" and `changes` stays false, so
  // the two options do not clash. "--di" and "--dr" are the shortest forms that tell --directory
  // and --dry-run apart.
  const Case cases[] = {
      {{"--changes"}, true, std::nullopt},
      // The table of --apply, in the same word or the next; the last counts.
      {{"--apply=t.tsv", "-n"}, false, std::nullopt, true, "t.tsv"},
      {{"-Ca", "--apply", "--changes"}, false, "a", false, "--changes"},
      {{"--app", "x", "--apply=y"}, false, std::nullopt, false, "y"},
      {{"-n"}, false, std::nullopt, true},
      {{"--dry-run", "--changes"}, true, std::nullopt, true},
      {{"-nClists"}, false, "lists", true},
      {{"-nC", "lists"}, false, "lists", true},
      // Any prefix that is no other option's.
      {{"--ch", "--dir=a", "--dr"}, true, "a", true},
      {{"--c", "--directory", "b"}, true, "b"},
      {{"--di", "b"}, false, "b"},
      {{"-C", "lists"}, false, "lists"},
      {{"-Clists"}, false, "lists"},
      {{"--directory=lists"}, false, "lists"},
      {{"--directory", "lists"}, false, "lists"},
      {{"-C", "lists", "--changes"}, true, "lists"},
      {{"--changes", "--directory=a b"}, true, "a b"},
      {{"--changes", "--"}, true, std::nullopt},
      {{"--"}, false, std::nullopt},
      // The word after -C is its directory, whatever it looks like.
      {{"-C", "--changes"}, false, "--changes"},
      {{"-C", "--help"}, false, "--help"},
      {{"-C", ""}, false, ""},
      {{"--directory="}, false, ""},
      // An option given again means the same; the last directory counts.
      {{"--changes", "--changes"}, true, std::nullopt},
      {{"--chang", "--changes"}, true, std::nullopt},
      {{"-nn"}, false, std::nullopt, true},
      {{"-n", "--dry"}, false, std::nullopt, true},
      {{"-C", "a", "--directory=b"}, false, "b"},
      {{"--directory", "a", "-Cb"}, false, "b"},
      {{"-C", "a", "-C", "a"}, false, "a"},
  };
  for (const Case& c : cases) {
    const Answer a = answer(onePassProgram, c.args);
    const std::string where = testing::PrintToString(c.args);
    // Empty is not the same as 0 here: 0 would mean that a text was printed and the program ends.
    EXPECT_EQ(std::nullopt, a.status) << where;
    EXPECT_EQ("", a.out + a.err) << where;
    EXPECT_EQ(c.changes, a.options.changes) << where;
    // Comparing optionals keeps "no directory" apart from "a directory with an empty name": -C ""
    // must give a set, empty string.
    EXPECT_EQ(c.directory, a.options.directory) << where;
    EXPECT_EQ(c.dryRun, a.options.dryRun) << where;
    EXPECT_EQ(c.apply, a.options.apply) << where;
  }
}

// A command line that does not fit: two lines on standard error naming the
// first thing wrong, status 2, nothing on standard output.
TEST(CommandLine, EveryOtherCommandLineIsRefused) {
  // `message` is just the part between the program's name and the hint line; the loop adds both.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // These helpers put plain apostrophes around the argument, so they fit arguments that need no
  // further quoting. Rows with a control byte or an apostrophe spell out the quoted form.
  const auto unexpected = [](const std::string& arg) { return "extra operand '" + arg + "'"; };
  const auto unknown = [](const std::string& arg) { return "unrecognized option '" + arg + "'"; };
  // Names one letter, not the whole word: "-version" has a single dash, so it is read as joined
  // short options and fails at "v".
  const auto invalid = [](const std::string& letter) { return "invalid option -- '" + letter + "'"; };
  // Where a row has several errors, the leftmost is expected: in "--changes odd -y" the operand
  // "odd" is reported and -y is not. An ambiguous option is quoted with its value, as in '--d=x'.
  // This is a vector, not an array, because one more row may be added below.
  std::vector<Case> cases = {
      {{"-x"}, invalid("x")},
      {{"--HELP"}, unknown("--HELP")},
      {{"--help="}, "option '--help' doesn't allow an argument"},
      {{"--chan=yes"}, "option '--changes' doesn't allow an argument"},
      {{"help"}, unexpected("help")},
      {{"-version"}, invalid("v")},
      {{"-V"}, invalid("V")},
      {{"--changed"}, unknown("--changed")},
      {{"--changes-x"}, unknown("--changes-x")},
      {{"--apply"}, "option '--apply' requires an argument"},
      {{"--apply=t.tsv", "--changes"}, "options '--apply' and '--changes' cannot be given together"},
      {{"--d"}, "option '--d' is ambiguous; possibilities: '--directory' '--dry-run'"},
      {{"--d=x"}, "option '--d=x' is ambiguous; possibilities: '--directory' '--dry-run'"},
      {{"-c", "lists"}, invalid("c")},
      {{"-"}, unexpected("-")},
      {{""}, unexpected("")},
      {{"scrambled.txt"}, unexpected("scrambled.txt")},
      {{"--changes", "odd", "-y"}, unexpected("odd")},
      // An argument is quoted; no control byte is printed as it is.
      {{"a b"}, unexpected("a b")},
      {{"no\nsuch"}, "extra operand 'no'$'\\n''such'"},
      {{"--\x1B[31m"}, "unrecognized option '--'$'\\033''[31m'"},
      {{"-\t"}, "invalid option -- ''$'\\t'"},
      {{"it's"}, "extra operand \"it's\""},
      // After "--" nothing is an option, and the programs take no operands.
      {{"--", "--help"}, unexpected("--help")},
      {{"--", "--"}, unexpected("--")},
      {{"-C", "a", "--", "x"}, unexpected("x")},
      {{"-C"}, "option requires an argument -- 'C'"},
      {{"-nC"}, "option requires an argument -- 'C'"},
      {{"--changes", "--directory"}, "option '--directory' requires an argument"},
      {{"-x", "--changes", "--changes"}, invalid("x")},
      {{"-C", "a", "-C"}, "option requires an argument -- 'C'"},
  };
  // Where "/?" asks for help it gives status 0, so the row belongs here on the other systems
  // alone.
  if (!slashQuestionMarkIsHelp) cases.push_back({{"/?"}, unexpected("/?")});
  for (const Case& c : cases) {
    const Answer a = answer(plainRestoreProgram, c.args);
    const std::string where = testing::PrintToString(c.args);
    // An empty status compares unequal to 2, so a command line wrongly accepted as a run fails
    // here too.
    EXPECT_EQ(2, a.status) << where;
    EXPECT_EQ("", a.out) << where;
    EXPECT_EQ("cardrestore-plain: " + c.message + "\nTry 'cardrestore-plain --help'.\n", a.err) << where;
  }
  // A second program shows that both lines take the name from the Program passed in.
  EXPECT_EQ("cardrestore-onepass: extra operand 'x'\nTry 'cardrestore-onepass --help'.\n",
            answer(onePassProgram, {"x"}).err);
}

// Each usage text names its program's files, the rule, the exit statuses
// and the manual page, and no other program's echo file.
TEST(CommandLine, UsageTextSaysWhatTheProgramDoes) {
  // `echo` carries the quotes and the ending as the text must show them; `otherEcho` is the bare
  // stem, so that any mention of the other file is found.
  struct Case {
    Program program;
    std::string echo, otherEcho;
  };
  const Case cases[] = {{restoreProgram, "\"scrambledList.txt\"", "cardOutput"},
                        {plainRestoreProgram, "\"scrambledList.txt\"", "cardOutput"},
                        {onePassProgram, "\"cardOutput.txt\"", "scrambledList"}};
  for (const Case& c : cases) {
    const std::string text = usageText(c.program);
    const std::string name = c.program.name;
    // The elements need one common type for the braced list to be deduced, hence the std::string
    // around the literals.
    for (const std::string& part :
         {"Usage: " + name + " ", std::string("\"scrambled.txt\""), std::string("\"reference.txt\""),
          std::string("\"repairedCards.txt\""), c.echo, std::string("0.2675"), std::string("--help"),
          std::string("--version"), std::string("-h,"), std::string("--changes"), std::string("-C DIR"),
          std::string("--directory=DIR"), std::string("2 for a wrong command line"),
          // Windows has no manual pages; its programs come with a README.
          slashQuestionMarkIsHelp ? std::string("README.txt") : "man " + name + "\n"}) {
      EXPECT_NE(std::string::npos, text.find(part)) << name << " lacks " << part;
    }
    EXPECT_EQ(std::string::npos, text.find(c.otherEcho)) << name;
    // Checks both directions: "/?" must be in the text where it works and missing where it does
    // not.
    EXPECT_EQ(slashQuestionMarkIsHelp, text.find("/?") != std::string::npos) << name;
    // Short lines for an 80-column console, and few enough of them for a
    // 24-line one (with the prompt), but on Windows, whose console scrolls.
    std::istringstream lines(text);
    // Counted in the step of the loop, once for each line read. getline() drops the line break, so
    // the limit of 79 does not include it.
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 79U) << name << ": " << line;
    if (!slashQuestionMarkIsHelp) {
      EXPECT_LE(count, 23U) << name;
    }
  }
  // The first two programs name the same files in the table above; this word is what tells their
  // texts apart.
  EXPECT_NE(std::string::npos, std::string(usageText(restoreProgram)).find("statistics"));
  EXPECT_EQ(std::string::npos, std::string(usageText(plainRestoreProgram)).find("statistics"));
  EXPECT_NE(std::string::npos, std::string(usageText(onePassProgram)).find("prints nothing"));
}

TEST(CommandLine, AnOutputThatCannotBeWrittenIsReported) {
  for (const char* option : {"--help", "--version"}) {
    // A stream without a buffer is in a failed state from its construction. answer() cannot be
    // used here, since its string streams accept what is written.
    std::ostream broken(nullptr);  // every write fails
    std::ostringstream err;
    const char* argv[] = {"cardrestore", option, nullptr};
    RunOptions options;
    EXPECT_EQ(1, answerCommandLine(restoreProgram, 2, argv, options, broken, err)) << option;
    // The reason after the colon depends on the system, so the fixed start and the closing line
    // break are checked instead.
    EXPECT_EQ(0U, err.str().rfind("cardrestore: cannot write standard output: ", 0)) << err.str();
    EXPECT_EQ('\n', err.str().back());
  }
}
