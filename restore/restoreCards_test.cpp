#include "restore/restoreCards.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/scratchDir.h"

namespace {

using Files = std::map<std::string, std::string>;

struct Outcome {
  bool ok;
  std::string out, err;
};

Outcome restoreIn(restoreCards& r) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool ok = r.restore();
  Outcome run{ok, testing::internal::GetCapturedStdout(), ""};
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

const std::string scrambled =
    "Emberclaw Drkae|{3}{R}{R}|5|Creature|2\n"
    "\n"
    "Unlisted Wanderer|{2}|2|Creature|1\n"
    "Lantern|{1}|1|Artifact|3\n"
    "Emberclaw Drkae|{3}{R}{R}|5|Creature|1";  // no final line end
const std::string reference = "Emberclaw Drake\nLanterns\nLantern\n";

}  // namespace

TEST(RestoreCards, RepairsToTheFirstPassingReferenceAndCountsEveryLine) {
  ScratchDir dir;
  writeFile("scrambled.txt", scrambled);
  writeFile("reference.txt", reference);
  restoreCards r("scrambled.txt", "reference.txt");
  const Outcome run = restoreIn(r);

  EXPECT_TRUE(run.ok);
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
                   {"repairedCards.txt",
                    "Emberclaw Drake|{3}{R}{R}|5|Creature|2\n"
                    "Lanterns|{1}|1|Artifact|3\n"
                    "Emberclaw Drake|{3}{R}{R}|5|Creature|1\n"},
                   {"scrambledList.txt",
                    "Emberclaw Drkae|{3}{R}{R}|5|Creature|2\n"
                    "||||\n"
                    "Unlisted Wanderer|{2}|2|Creature|1\n"
                    "Lantern|{1}|1|Artifact|3\n"
                    "Emberclaw Drkae|{3}{R}{R}|5|Creature|1\n"}}),
            filesIn("."));
}

TEST(RestoreCards, ReadsTheNamedFilesAndWritesTheFixedOutputNames) {
  ScratchDir dir;
  writeFile("scrambled.txt", "Lantern|a|b|c|d\n");  // not the card list here
  writeFile("mine.txt", "Gloomfen Wtch|{2}{B}|3|Creature|3\n");
  writeFile("names", "Gloomfen Witch\n");  // a reference name of any form
  restoreCards r("mine.txt", "names");
  const Outcome run = restoreIn(r);

  EXPECT_TRUE(run.ok);
  EXPECT_EQ("Repaired card: Gloomfen Witch\nscrambled cards: 1\nrepaired cards: 1\n", run.out);
  EXPECT_EQ("Gloomfen Witch|{2}{B}|3|Creature|3\n", readFile("repairedCards.txt"));
  EXPECT_EQ("Gloomfen Wtch|{2}{B}|3|Creature|3\n", readFile("scrambledList.txt"));
}

TEST(RestoreCards, EveryStepRunsAndEachFailureIsReportedInStepOrder) {
  ScratchDir dir;
  std::filesystem::create_directory("repairedCards.txt");
  std::filesystem::create_directory("scrambledList.txt");
  restoreCards r("scrambled.txt", "reference.txt");
  const Outcome run = restoreIn(r);

  EXPECT_FALSE(run.ok);
  EXPECT_EQ("scrambled cards: 0\nrepaired cards: 0\n", run.out);
  const std::string missing = std::strerror(ENOENT);
  const std::string directory = std::strerror(EISDIR);
  EXPECT_EQ("cardrestore: cannot open scrambled.txt: " + missing + "\n" + "cardrestore: cannot open reference.txt: " +
                missing + "\n" + "cardrestore: cannot write repairedCards.txt: " + directory + "\n" +
                "cardrestore: cannot write scrambledList.txt: " + directory + "\n",
            run.err);
}

TEST(RestoreCards, ASecondRestoreReadsAgainAndKeepsCounting) {
  ScratchDir dir;
  writeFile("scrambled.txt", "Lantern|{1}|1|Artifact|3\nUnlisted|x|y|z|w\n");
  writeFile("reference.txt", "Lantern\n");
  restoreCards r("scrambled.txt", "reference.txt");
  restoreIn(r);
  const Outcome second = restoreIn(r);

  EXPECT_TRUE(second.ok);
  // The lists and counters grow: the card list holds both readings, and the
  // repaired cards of the first pass stay in front of those of the second.
  EXPECT_EQ("Repaired card: Lantern\nRepaired card: Lantern\nscrambled cards: 4\nrepaired cards: 3\n", second.out);
  const std::string repaired = "Lantern|{1}|1|Artifact|3\n";
  EXPECT_EQ(repaired + repaired + repaired, readFile("repairedCards.txt"));
  EXPECT_EQ("Lantern|{1}|1|Artifact|3\nUnlisted|x|y|z|w\nLantern|{1}|1|Artifact|3\nUnlisted|x|y|z|w\n",
            readFile("scrambledList.txt"));
}

TEST(RestoreCardsDeathTest, CardListNameMustEndInTxt) {
  ScratchDir dir;
  writeFile("scrambled.TXT", "Lantern|{1}|1|Artifact|3\n");
  EXPECT_DEATH(restoreCards("scrambled.TXT", "reference.txt"),
               "restoreCards::restoreCards\\(std::string, std::string\\).*endsWith\\(fileName, \"\\.txt\"\\)");
  EXPECT_DEATH(restoreCards("list.txt.bak", "reference.txt").restore(), "endsWith\\(fileName, \"\\.txt\"\\)");
  // Nothing was read or written before the end.
  EXPECT_EQ((Files{{"scrambled.TXT", "Lantern|{1}|1|Artifact|3\n"}}), filesIn("."));
}
