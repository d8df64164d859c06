#include "restore/restoreCards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/consoleRun.h"
#include "tests/support/outputsWait.h"
#include "tests/support/scratchDir.h"
#include "tests/support/writtenForm.h"

namespace {

using Files = std::map<std::string, std::string>;

// What the system gives when a directory stands where a file is replaced.
#ifdef _WIN32
constexpr int directoryErrno = EACCES;
#else
constexpr int directoryErrno = EISDIR;
#endif

ConsoleRun<bool> restoreIn(restoreCards& r) {
  return captureConsole([&] { return r.restore(); });
}

const std::string scrambled =
    "Emberclaw Drkae|{3}{R}{R}|5|Creature|2\n"
    "\n"
    "Unlisted Wanderer|{2}|2|Creature|1\n"
    "Lantern|{1}|1|Artifact|3\n"
    "Emberclaw Drkae|{3}{R}{R}|5|Creature|1";  // no final line end
const std::string reference = "Emberclaw Drake\nLanterns\nLantern\n";
// The card list in written form.
const std::string echoed = asWritten(
    "Emberclaw Drkae|{3}{R}{R}|5|Creature|2\n"
    "||||\n"
    "Unlisted Wanderer|{2}|2|Creature|1\n"
    "Lantern|{1}|1|Artifact|3\n"
    "Emberclaw Drkae|{3}{R}{R}|5|Creature|1\n");

}  // namespace

TEST(RestoreCards, RepairsToTheFirstPassingReferenceAndCountsEveryLine) {
  ScratchDir dir;
  writeFile("scrambled.txt", scrambled);
  writeFile("reference.txt", reference);
  restoreCards r("scrambled.txt", "reference.txt");
  const auto run = restoreIn(r);

  EXPECT_TRUE(run.result);
  EXPECT_EQ("", run.err);
  // "Lantern" goes to "Lanterns", the first that passes, not to the
  // identical later name.
  EXPECT_EQ(
      "Repaired card: Emberclaw Drake\n"
      "Repaired card: Lanterns\n"
      "Repaired card: Emberclaw Drake\n"
      "scrambled cards: 5\n"
      "repaired cards: 3\n",
      run.out);
  EXPECT_EQ((Files{{"scrambled.txt", scrambled},
                   {"reference.txt", reference},
                   {"repairedCards.txt", asWritten("Emberclaw Drake|{3}{R}{R}|5|Creature|2\n"
                                                   "Lanterns|{1}|1|Artifact|3\n"
                                                   "Emberclaw Drake|{3}{R}{R}|5|Creature|1\n")},
                   {"scrambledList.txt", echoed}}),
            filesIn("."));
}

TEST(RestoreCards, ReadsTheNamedFilesAndWritesTheFixedOutputNames) {
  ScratchDir dir;
  writeFile("scrambled.txt", "Lantern|a|b|c|d\n");  // not the card list here
  writeFile("mine.txt", "Gloomfen Wtch|{2}{B}|3|Creature|3\n");
  writeFile("names", "Gloomfen Witch\n");  // a reference name of any form
  restoreCards r("mine.txt", "names");
  const auto run = restoreIn(r);

  EXPECT_TRUE(run.result);
  EXPECT_EQ("Repaired card: Gloomfen Witch\nscrambled cards: 1\nrepaired cards: 1\n", run.out);
  EXPECT_EQ(asWritten("Gloomfen Witch|{2}{B}|3|Creature|3\n"), readFile("repairedCards.txt"));
  EXPECT_EQ(asWritten("Gloomfen Wtch|{2}{B}|3|Creature|3\n"), readFile("scrambledList.txt"));
}

TEST(RestoreCards, EveryStepRunsAndEachFailureIsReportedInStepOrder) {
  ScratchDir dir;
  writeFile("scrambled.txt", scrambled);
  std::filesystem::create_directory("scrambledList.txt");
  restoreCards r("scrambled.txt", "reference.txt");
  const auto run = restoreIn(r);

  EXPECT_FALSE(run.result);
  EXPECT_EQ("scrambled cards: 5\nrepaired cards: 0\n", run.out);
  // One strerror at a time: Windows' C runtime gives every call one buffer.
  const std::string missing = std::strerror(ENOENT);
  const std::string directory = std::strerror(directoryErrno);
  EXPECT_EQ("cardrestore: cannot open reference.txt: " + missing + "\n" +
                "cardrestore: cannot write scrambledList.txt: " + directory + "\n",
            run.err);
  EXPECT_FALSE(std::filesystem::exists("repairedCards.txt"));
}

// The outputs wait for their inputs (tests/support/outputsWait.h); the
// statistics count the lines of what was read.
TEST(RestoreCards, AnOutputIsWrittenOnlyWhenItsInputsWereReadCompletely) {
  expectEachOutputWaitsForItsInputs(
      [] {
        restoreCards r("scrambled.txt", "reference.txt");
        const auto run = restoreIn(r);
        return DriverRun{!run.result, run.out, run.err};
      },
      "scrambledList.txt",
      [](bool cardsRead) {
        return cardsRead ? "scrambled cards: 1\nrepaired cards: 0\n" : "scrambled cards: 0\nrepaired cards: 0\n";
      });
}

TEST(RestoreCards, ASecondRestoreReadsAgainAndKeepsCounting) {
  ScratchDir dir;
  writeFile("scrambled.txt", "Lantern|{1}|1|Artifact|3\nUnlisted|x|y|z|w\n");
  writeFile("reference.txt", "Lantern\n");
  restoreCards r("scrambled.txt", "reference.txt");
  restoreIn(r);
  const auto second = restoreIn(r);

  EXPECT_TRUE(second.result);
  // The lists and counters grow: the card list holds both readings, and the
  // repaired cards of the first pass stay in front of those of the second.
  EXPECT_EQ("Repaired card: Lantern\nRepaired card: Lantern\nscrambled cards: 4\nrepaired cards: 3\n", second.out);
  const std::string repaired = asWritten("Lantern|{1}|1|Artifact|3\n");
  EXPECT_EQ(repaired + repaired + repaired, readFile("repairedCards.txt"));
  EXPECT_EQ(asWritten("Lantern|{1}|1|Artifact|3\nUnlisted|x|y|z|w\nLantern|{1}|1|Artifact|3\nUnlisted|x|y|z|w\n"),
            readFile("scrambledList.txt"));
}

// Single precision decides in the product too, not only in the factor: at
// 2,000 bytes float(2000) * L_TOLERANCE rounds to 535 exactly, so distance
// 535 fails, where the same factor multiplied in double precision
// (535.0000262) would let it pass; 534 passes.
TEST(RestoreCards, TheSingleProductDecidesAtTwoThousandBytes) {
  ScratchDir dir;
  const std::string name(2000, 'a');
  for (const std::size_t distance : {535, 534}) {
    const std::string near = std::string(distance, 'b') + std::string(2000 - distance, 'a');
    writeFile("scrambled.txt", name + "|1\n");
    writeFile("reference.txt", near + "\n");
    restoreCards r("scrambled.txt", "reference.txt");
    const auto run = restoreIn(r);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(distance == 534 ? asWritten(near + "|1|||\n") : "", readFile("repairedCards.txt")) << distance;
  }
}

TEST(RestoreCardsDeathTest, CardListNameMustEndInTxt) {
  ScratchDir dir;
  writeFile("scrambled.TXT", "Lantern|{1}|1|Artifact|3\n");
  // glibc names the function in the report, Windows' C runtime does not.
#ifdef _WIN32
  const char* const where = "";
#else
  const char* const where = "restoreCards::restoreCards\\(std::string, std::string\\).*";
#endif
  EXPECT_DEATH(restoreCards("scrambled.TXT", "reference.txt"),
               std::string(where) + "endsWith\\(fileName, \"\\.txt\"\\)");
  EXPECT_DEATH(restoreCards("list.txt.bak", "reference.txt").restore(), "endsWith\\(fileName, \"\\.txt\"\\)");
  // Nothing was read or written before the end.
  EXPECT_EQ((Files{{"scrambled.TXT", "Lantern|{1}|1|Artifact|3\n"}}), filesIn("."));
}
