#include "onepass/onepass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/model/plainModel.h"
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

// get_l_distance is the byte Levenshtein distance of the plain model, in
// either order, on random byte strings of up to 300 bytes (bytes from 0x80
// and empty strings included) from a fixed seed, and on strings that share
// a long middle.
TEST(GetLDistance, IsThePlainModelsDistanceInEitherOrder) {
  std::mt19937 rng(26);
  for (int round = 0; round < 400; ++round) {
    const auto randomBytes = [&](std::size_t length, unsigned alphabet) {
      std::string s(length, '\0');
      for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(0x7E + rng() % alphabet));
      return s;
    };
    const unsigned alphabet = round % 4 == 0 ? 256 : 2 + round % 5;
    const std::string middle = round % 3 == 0 ? randomBytes(rng() % 200, alphabet) : "";
    const std::string a = randomBytes(rng() % 100, alphabet) + middle + randomBytes(rng() % 100, alphabet);
    const std::string b = randomBytes(rng() % 100, alphabet) + middle + randomBytes(rng() % 100, alphabet);
    const int expected = plainmodel::fullTableDistance(a, b);
    ASSERT_EQ(expected, get_l_distance(a, b)) << "round " << round;
    ASSERT_EQ(expected, get_l_distance(b, a)) << "round " << round;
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

// Far beyond 400 bytes the double product decides too: at 7,600 bytes it
// is 2033.0000000000002, so distance 2,033 passes (a product rounded
// through single precision would be 2033 and let it fail); at 6,000 bytes
// it is 1605 exactly, so distance 1,605 fails (single precision, 1605.0001,
// would let it pass).
TEST(OnePass, DoublePrecisionDecidesFarBeyondFourHundredBytes) {
  ScratchDir dir;
  struct Case {
    std::size_t length, distance;
    bool repaired;
  };
  for (const Case c :
       {Case{7600, 2033, true}, Case{7600, 2034, false}, Case{6000, 1605, false}, Case{6000, 1604, true}}) {
    const std::string name(c.length, 'a');
    const std::string reference = std::string(c.distance, 'b') + std::string(c.length - c.distance, 'a');
    writeFile("scrambled.txt", name + "|1\n");
    writeFile("reference.txt", reference + "\n");
    EXPECT_EQ(0, runInCurrentDirectory().result);
    EXPECT_EQ(c.repaired ? asWritten(reference + "|1|||\n") : "", readFile("repairedCards.txt"))
        << c.length << " bytes at " << c.distance;
  }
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
