#include "onepass/onepass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/consoleRun.h"
#include "tests/support/outputsWait.h"
#include "tests/support/scratchDir.h"
#include "tests/support/writtenForm.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#endif

namespace {

ConsoleRun<int> runInCurrentDirectory() {
  return captureConsole([] { return runOnePass(); });
}

}  // namespace

TEST(GetLDistance, IsTheByteLevenshteinDistanceInEitherOrder) {
  struct Case {
    std::string a;
    std::string b;
    int distance;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"Saturday", "Sunday", 3},
      {"ab", "ba", 2},
      {"a", "A", 1},
      {"Caf\xC3\xA9", "Cafe", 2},
      {"Lantern", "Lantern\r", 1},
      {"\x80\xFF", "\x80\xFF", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.distance, get_l_distance(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.distance, get_l_distance(c.b, c.a)) << c.b << " / " << c.a;
  }
}

TEST(OnePass, IsSilentWhenNothingFails) {
  ScratchDir dir;
  writeFile("scrambled.txt", "Lantern|1|2|Artifact|3\nLatnern|x\n");
  writeFile("reference.txt", "Lanterns\nLantern\n");

  const auto run = runInCurrentDirectory();

  EXPECT_EQ(0, run.result);
  EXPECT_EQ("", run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(asWritten("Lanterns|1|2|Artifact|3\n"), readFile("repairedCards.txt"));
  EXPECT_EQ(asWritten("Lantern|1|2|Artifact|3\nLatnern|x|||\n"), readFile("cardOutput.txt"));
}

// Every failure is one line on standard error, and the later steps still run.
TEST(OnePass, ReportsEachFailureOnceAndGoesOn) {
  ScratchDir dir;
  writeFile("scrambled.txt", "Lantern|1\n");
  writeFile("reference.txt", "Lantern\n");
  std::filesystem::create_directory("cardOutput.txt");

  const auto run = runInCurrentDirectory();

  EXPECT_EQ(1, run.result);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(0U, run.err.rfind("cardrestore-onepass: cannot write cardOutput.txt: ", 0)) << run.err;
  EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  EXPECT_EQ(asWritten("Lantern|1|||\n"), readFile("repairedCards.txt"));
}

// The outputs wait for their inputs (tests/support/outputsWait.h); nothing
// is printed.
TEST(OnePass, AnOutputIsWrittenOnlyWhenItsInputsWereReadCompletely) {
  expectEachOutputWaitsForItsInputs(
      [] {
        const auto run = runInCurrentDirectory();
        return DriverRun{run.result != 0, run.out, run.err};
      },
      "cardOutput.txt", [](bool) { return std::string(); });
}

// A name of 400 bytes: 400 * 0.2675 is exactly 107 in double precision, so
// distance 107 fails the strict test while 106 passes.
TEST(OnePass, RejectsDistance107ForA400ByteName) {
  ScratchDir dir;
  const std::string name(400, 'a');
  const std::string at107 = std::string(107, 'b') + std::string(293, 'a');
  const std::string at106 = std::string(106, 'b') + std::string(294, 'a');
  writeFile("scrambled.txt", name + "|1\n" + name + "|2\n");
  writeFile("reference.txt", at107 + "\n");
  ASSERT_EQ(107, get_l_distance(name, at107));

  EXPECT_EQ(0, runInCurrentDirectory().result);
  EXPECT_EQ("", readFile("repairedCards.txt"));

  writeFile("reference.txt", at107 + "\n" + at106 + "\n");
  EXPECT_EQ(0, runInCurrentDirectory().result);
  EXPECT_EQ(asWritten(at106 + "|1|||\n" + at106 + "|2|||\n"), readFile("repairedCards.txt"));
}

#ifndef _WIN32
// The reference file is a pipe here, so the run blocks when it opens it; at
// that moment the echo must be complete and the repaired cards not written.
TEST(OnePass, WritesTheEchoCompletelyBeforeOpeningTheReferenceFile) {
  ScratchDir dir;
  const std::string cards = "Lantern|1|2|Artifact|3\n\n||x||y|\nSotne Bridge|{W}|1|Land|04\n";
  writeFile("scrambled.txt", cards);
  ASSERT_EQ(0, ::mkfifo("reference.txt", 0600));

  std::future<int> program = std::async(std::launch::async, [] { return runOnePass(); });
  const int fifo = ::open("reference.txt", O_WRONLY);  // waits for the program to open it
  ASSERT_GE(fifo, 0);
  EXPECT_EQ("Lantern|1|2|Artifact|3\n||||\nx|y|||\nSotne Bridge|{W}|1|Land|04\n", readFile("cardOutput.txt"));
  EXPECT_FALSE(std::filesystem::exists("repairedCards.txt"));
  const std::string names = "Stone Bridge\n";
  EXPECT_EQ(static_cast<ssize_t>(names.size()), ::write(fifo, names.data(), names.size()));
  ::close(fifo);

  EXPECT_EQ(0, program.get());
  EXPECT_EQ("Stone Bridge|{W}|1|Land|04\n", readFile("repairedCards.txt"));
}
#endif
