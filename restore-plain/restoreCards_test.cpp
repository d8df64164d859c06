#include "restore-plain/restoreCards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/consoleRun.h"
#include "tests/support/outputsWait.h"
#include "tests/support/scratchDir.h"
#include "tests/support/writtenForm.h"

namespace {

struct Outcome : ConsoleRun<bool> {
  std::map<std::string, std::string> files;
};

// Runs one repair with the given file names in the current directory.
Outcome restoreWith(const std::string& fileName, const std::string& referenceFileName) {
  restoreCards r(fileName, referenceFileName);
  Outcome run{captureConsole([&] { return r.restore(); }), {}};
  run.files = filesIn(std::filesystem::current_path());
  return run;
}

}  // namespace

// The driver uses the names it is given, whatever their form, and prints
// nothing but one line per repaired card.
TEST(PlainRestoreCards, ReadsFilesOfAnyNameAndPrintsOnlyRepairLines) {
  ScratchDir dir;
  writeFile("cards.csv", "Lantern|1|2|Artifact|3\nSotne Bridge|{W}|1|Land|04\nnothing like it|a\n");
  writeFile("names", "Lanterns\nStone Bridge\n");

  Outcome run = restoreWith("cards.csv", "names");

  EXPECT_TRUE(run.result);
  EXPECT_EQ("repaired card named: Lanterns\nrepaired card named: Stone Bridge\n", run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(asWritten("Lanterns|1|2|Artifact|3\nStone Bridge|{W}|1|Land|04\n"), run.files["repairedCards.txt"]);
  EXPECT_EQ(asWritten("Lantern|1|2|Artifact|3\nSotne Bridge|{W}|1|Land|04\nnothing like it|a|||\n"),
            run.files["scrambledList.txt"]);
  EXPECT_EQ(4U, run.files.size());
}

// An output is written only when every input it is made from was read
// completely: "scrambledList.txt" from the card list, "repairedCards.txt"
// from both. Otherwise the file there is left as it was, or not created.
TEST(PlainRestoreCards, ReportsMissingInputsByNameAndWritesOnlyWhatTheyAllowed) {
  ScratchDir dir;
  Outcome run = restoreWith("no cards here", "no names.txt");
  EXPECT_FALSE(run.result);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(
      "cardrestore-plain: cannot open no cards here: No such file or directory\n"
      "cardrestore-plain: cannot open no names.txt: No such file or directory\n",
      run.err);
  EXPECT_TRUE(run.files.empty());

  writeFile("cards", "Lantern|1\n");
  writeFile("repairedCards.txt", "older\n");
  run = restoreWith("cards", "no names.txt");
  EXPECT_FALSE(run.result);
  EXPECT_EQ("cardrestore-plain: cannot open no names.txt: No such file or directory\n", run.err);
  EXPECT_EQ((std::map<std::string, std::string>{{"cards", "Lantern|1\n"},
                                                {"repairedCards.txt", "older\n"},
                                                {"scrambledList.txt", asWritten("Lantern|1|||\n")}}),
            run.files);

  writeFile("names", "Lantern\n");
  run = restoreWith("no cards here", "names");
  EXPECT_FALSE(run.result);
  EXPECT_EQ("cardrestore-plain: cannot open no cards here: No such file or directory\n", run.err);
  EXPECT_EQ("older\n", run.files["repairedCards.txt"]);
  EXPECT_EQ(asWritten("Lantern|1|||\n"), run.files["scrambledList.txt"]);
  EXPECT_EQ(4U, run.files.size());
}

// The outputs wait for their inputs (tests/support/outputsWait.h); no
// repair line is printed.
TEST(PlainRestoreCards, AnOutputIsWrittenOnlyWhenItsInputsWereReadCompletely) {
  expectEachOutputWaitsForItsInputs(
      [] {
        const Outcome run = restoreWith("scrambled.txt", "reference.txt");
        return DriverRun{!run.result, run.out, run.err};
      },
      "scrambledList.txt", [](bool) { return std::string(); });
}

// A failed write is reported and the run goes on: the echo is still written
// and the repair lines still printed.
TEST(PlainRestoreCards, GoesOnAfterAnOutputFileCannotBeWritten) {
  ScratchDir dir;
  writeFile("scrambled.txt", "Lantern|1\n");
  writeFile("reference.txt", "Lantern\n");
  std::filesystem::create_directory("repairedCards.txt");

  Outcome run = restoreWith("scrambled.txt", "reference.txt");

  EXPECT_FALSE(run.result);
  EXPECT_EQ("repaired card named: Lantern\n", run.out);
  EXPECT_EQ(0U, run.err.rfind("cardrestore-plain: cannot write repairedCards.txt: ", 0)) << run.err;
  EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  EXPECT_EQ(asWritten("Lantern|1|||\n"), run.files["scrambledList.txt"]);
  EXPECT_TRUE(std::filesystem::is_directory("repairedCards.txt"));
}

// Single precision decides in the product too: at 2,000 bytes the single
// product is 535 exactly, so distance 535 fails and 534 passes (the same
// factor multiplied in double precision would let 535 pass).
TEST(PlainRestoreCards, TheSingleProductDecidesAtTwoThousandBytes) {
  ScratchDir dir;
  const std::string name(2000, 'a');
  for (const std::size_t distance : {535, 534}) {
    const std::string near = std::string(distance, 'b') + std::string(2000 - distance, 'a');
    writeFile("cards.txt", name + "|1\n");
    writeFile("names.txt", near + "\n");
    const Outcome run = restoreWith("cards.txt", "names.txt");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(distance == 534 ? asWritten(near + "|1|||\n") : "", run.files.at("repairedCards.txt")) << distance;
  }
}
