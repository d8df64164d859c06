#include "runner/commandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer answer(Program program, std::vector<std::string> args) {
  std::vector<const char*> argv{"/some/where/the-binary"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  const std::optional<int> status =
      answerCommandLine(program, static_cast<int>(argv.size()) - 1, argv.data(), out, err);
  return {status, out.str(), err.str()};
}

const Program programs[] = {Program::cardrestore, Program::cardrestorePlain, Program::cardrestoreOnepass};

#ifdef _WIN32
constexpr bool slashQuestionMarkIsHelp = true;
#else
constexpr bool slashQuestionMarkIsHelp = false;
#endif

}  // namespace

TEST(CommandLine, NoArgumentIsARun) {
  for (const Program program : programs) {
    EXPECT_EQ(std::nullopt, answer(program, {}).status);
    std::ostringstream out, err;
    EXPECT_EQ(std::nullopt, answerCommandLine(program, 0, nullptr, out, err));  // not even a program name
    EXPECT_EQ("", out.str() + err.str());
  }
}

TEST(CommandLine, HelpAndVersion) {
  for (const Program program : programs) {
    const std::string name = programName(program);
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
    EXPECT_EQ(name + ' ' + programVersion() + '\n', version.out);
    EXPECT_EQ("", version.err);
  }
  // The version is three numbers joined by dots, as project() gives it.
  const std::string v = programVersion();
  EXPECT_TRUE(!v.empty() && v.find_first_not_of("0123456789.") == std::string::npos &&
              std::count(v.begin(), v.end(), '.') == 2 && v.front() != '.' && v.back() != '.' &&
              v.find("..") == std::string::npos)
      << v;
}

// Anything but one of the options alone: two lines on standard error naming
// the first argument that does not fit, status 2, nothing on standard output.
TEST(CommandLine, EveryOtherArgumentIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  std::vector<Case> cases = {
      {{"-x"}, "-x"},
      {{"--HELP"}, "--HELP"},
      {{"--help="}, "--help="},
      {{"--he"}, "--he"},
      {{"-hh"}, "-hh"},
      {{"help"}, "help"},
      {{"-version"}, "-version"},
      {{"-V"}, "-V"},
      {{"-"}, "-"},
      {{"--"}, "--"},
      {{""}, ""},
      {{"scrambled.txt"}, "scrambled.txt"},
      {{"--help", "extra"}, "extra"},
      {{"--version", "--help"}, "--help"},
      {{"-h", "-h"}, "-h"},
      {{"--help", ""}, ""},
      {{"odd", "--help"}, "odd"},
      {{"--version", "a", "b"}, "a"},
  };
  if (!slashQuestionMarkIsHelp) cases.push_back({{"/?"}, "/?"});
  for (const Case& c : cases) {
    const Answer a = answer(Program::cardrestorePlain, c.args);
    const std::string where = testing::PrintToString(c.args);
    EXPECT_EQ(2, a.status) << where;
    EXPECT_EQ("", a.out) << where;
    EXPECT_EQ("cardrestore-plain: unexpected argument '" + c.named + "'\nTry 'cardrestore-plain --help'.\n", a.err)
        << where;
  }
  EXPECT_EQ("cardrestore-onepass: unexpected argument 'x'\nTry 'cardrestore-onepass --help'.\n",
            answer(Program::cardrestoreOnepass, {"x"}).err);
}

// Each usage text names its program's files, the rule, the exit statuses
// and the manual page, and no other program's echo file.
TEST(CommandLine, UsageTextSaysWhatTheProgramDoes) {
  struct Case {
    Program program;
    std::string echo, otherEcho;
  };
  const Case cases[] = {{Program::cardrestore, "\"scrambledList.txt\"", "cardOutput"},
                        {Program::cardrestorePlain, "\"scrambledList.txt\"", "cardOutput"},
                        {Program::cardrestoreOnepass, "\"cardOutput.txt\"", "scrambledList"}};
  for (const Case& c : cases) {
    const std::string text = usageText(c.program);
    const std::string name = programName(c.program);
    for (const std::string& part :
         {"Usage: " + name + " ", std::string("\"scrambled.txt\""), std::string("\"reference.txt\""),
          std::string("\"repairedCards.txt\""), c.echo, std::string("0.2675"), std::string("--help"),
          std::string("--version"), std::string("-h,"), std::string("2 for an unexpected argument"),
          "man " + name + "\n"}) {
      EXPECT_NE(std::string::npos, text.find(part)) << name << " lacks " << part;
    }
    EXPECT_EQ(std::string::npos, text.find(c.otherEcho)) << name;
    EXPECT_EQ(slashQuestionMarkIsHelp, text.find("/?") != std::string::npos) << name;
    // Short lines for an 80-column console.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79U) << name << ": " << line;
  }
  EXPECT_NE(std::string::npos, std::string(usageText(Program::cardrestore)).find("statistics"));
  EXPECT_EQ(std::string::npos, std::string(usageText(Program::cardrestorePlain)).find("statistics"));
  EXPECT_NE(std::string::npos, std::string(usageText(Program::cardrestoreOnepass)).find("prints nothing"));
}

TEST(CommandLine, AnOutputThatCannotBeWrittenIsReported) {
  for (const char* option : {"--help", "--version"}) {
    std::ostream broken(nullptr);  // every write fails
    std::ostringstream err;
    const char* argv[] = {"cardrestore", option, nullptr};
    EXPECT_EQ(1, answerCommandLine(Program::cardrestore, 2, argv, broken, err)) << option;
    EXPECT_EQ(0U, err.str().rfind("cardrestore: cannot write standard output: ", 0)) << err.str();
    EXPECT_EQ('\n', err.str().back());
  }
}
