// Bad and large input, end to end: a built program runs in a scratch
// directory on generated input; its files and console output must be what
// the plain model of the rule gives (or, where the model is too slow, what
// the construction of the input says), with nothing on standard error, exit
// status 0 and a peak resident memory within a multiple of the input (plus
// a fixed allowance for the program itself).
//
//   large_tests PROGRAM BINARY [--no-memory-bound] [gtest options]
//
// PROGRAM names the program (cardrestore, cardrestore-plain or
// cardrestore-onepass), BINARY is its executable. --no-memory-bound keeps
// every check except the memory bound (for sanitizer builds, whose shadow
// memory and quarantine are no measure of the program).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/model/plainModel.h"
#include "tests/support/scratchDir.h"

namespace {

std::string programName;
std::string programPath;
bool memoryBound = true;

struct ProgramRun {
  int status = -1;
  long peakKb = 0;  // peak resident set size of the program
  std::string console;
  std::string errors;
};

// Runs the program in the current directory, standard input empty,
// standard output and standard error to files that the run then reads.
ProgramRun runProgram() {
  ProgramRun run;
  const pid_t child = ::fork();
  if (child == 0) {
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    std::FILE* out = std::freopen("../console.out", "w", stdout);
    std::FILE* err = std::freopen("../console.err", "w", stderr);
    if (in == nullptr || out == nullptr || err == nullptr) ::_exit(126);
    ::execl(programPath.c_str(), programPath.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child < 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKb = usage.ru_maxrss;
  run.console = readFile("../console.out");
  run.errors = readFile("../console.err");
  return run;
}

plainmodel::Program program() { return plainmodel::programNamed(programName); }

// A scratch directory with a subdirectory "run" as the working directory,
// so that the console files stay outside of what the program sees.
class LargeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch.path() / "run");
    std::filesystem::current_path(scratch.path() / "run");
  }

  // Writes the inputs, runs the program and checks everything against
  // `want`, the peak memory within `memoryFactor` times the input (see
  // expectMemoryWithin), and standard error against `errors`; returns the
  // run.
  ProgramRun runAndCheck(const std::string& scrambled, const std::string& reference, const plainmodel::Outcome& want,
                         double memoryFactor = 16.0, const std::string& errors = "") {
    writeFile("scrambled.txt", scrambled);
    writeFile("reference.txt", reference);
    const ProgramRun run = runProgram();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, errors);
    // Compare sizes first: a failure on megabytes should not print them.
    const std::string repaired = readFile("repairedCards.txt");
    const std::string echo = readFile(program().echoFile);
    EXPECT_EQ(repaired.size(), want.repaired.size());
    EXPECT_TRUE(repaired == want.repaired) << "repairedCards.txt differs";
    EXPECT_EQ(echo.size(), want.echo.size());
    EXPECT_TRUE(echo == want.echo) << program().echoFile << " differs";
    EXPECT_EQ(run.console.size(), want.console.size());
    EXPECT_TRUE(run.console == want.console) << "standard output differs";
    EXPECT_EQ(filesIn(".").size(), 4U) << "a file besides the inputs and the two outputs";
    expectMemoryWithin(run, scrambled.size() + reference.size(), memoryFactor);
    return run;
  }

  // The peak memory is within `factor` times the input plus a fixed
  // allowance for the program itself.
  static void expectMemoryWithin(const ProgramRun& run, std::size_t inputBytes, double factor) {
    if (!memoryBound) return;
    const double limitKb = factor * static_cast<double>(inputBytes) / 1024.0 + 8 * 1024.0;
    RecordProperty("peak_kb", static_cast<int>(run.peakKb));
    EXPECT_LE(static_cast<double>(run.peakKb), limitKb)
        << "peak resident memory " << run.peakKb << " kB for " << inputBytes << " bytes of input";
  }

  ScratchDir scratch;
};

std::string randomBytes(std::mt19937& draw, std::size_t size, const std::string& alphabet = "") {
  std::string out(size, '\0');
  for (char& byte : out) {
    const auto pick = draw();
    byte = alphabet.empty() ? static_cast<char>(pick & 0xFF) : alphabet[pick % alphabet.size()];
  }
  return out;
}

const std::vector<std::string> kNames = {"Lantern", "Stone Bridge", "Gravel Warden", "Ashen Colossus of the Long Night",
                                         "Mire",    "Café Noir",    "Sea of Clouds"};

// `name` with `edits` random single-byte edits.
std::string misspelt(std::mt19937& draw, std::string name, int edits) {
  for (int i = 0; i < edits && !name.empty(); ++i) {
    const std::size_t at = draw() % name.size();
    switch (draw() % 3) {
      case 0: name[at] = static_cast<char>('a' + draw() % 26); break;
      case 1: name.erase(at, 1); break;
      default: name.insert(at, 1, static_cast<char>('a' + draw() % 26)); break;
    }
  }
  return name;
}

TEST_F(LargeInput, BinaryGarbage) {
  std::mt19937 draw(20261222);
  std::string scrambled = randomBytes(draw, 40000);
  std::string reference = randomBytes(draw, 3000);
  // Real names among the garbage, so that some cards are repaired.
  for (const std::string& name : kNames) {
    reference += "\n" + name;
    for (int i = 0; i < 5; ++i) scrambled += "\n" + misspelt(draw, name, 1) + "|" + randomBytes(draw, 20);
    scrambled += randomBytes(draw, 500);
  }
  const plainmodel::Outcome want = plainmodel::repair(scrambled, reference, program());
  EXPECT_FALSE(want.repaired.empty());
  runAndCheck(scrambled, reference, want);
}

TEST_F(LargeInput, NulBytesAndLoneCarriageReturns) {
  std::mt19937 draw(7);
  std::string scrambled;
  std::string reference;
  for (const std::string& name : kNames) {
    reference += name + "\n";
    reference += name + '\0' + "x\n";  // a reference name holds a NUL as data
    reference += name + "\r\n";        // and a CR
    reference += "\r" + name + "\n";
  }
  for (int i = 0; i < 400; ++i) {
    const std::string& name = kNames[draw() % kNames.size()];
    std::string line = misspelt(draw, name, static_cast<int>(draw() % 3)) + "|" + randomBytes(draw, 12, "ab|\0\r\r\r");
    line.insert(draw() % (line.size() + 1), 1, (draw() & 1) != 0U ? '\0' : '\r');
    scrambled += line + ((draw() & 3) == 0 ? "\r\n" : "\n");
  }
  scrambled += "\r\n\0\n\r|\r|\r|\r|\r|\r\nLantern\0|1|2|3|4\n";
  const plainmodel::Outcome want = plainmodel::repair(scrambled, reference, program());
  // The CR LF line ends are data here, and are warned of, once per file.
  std::string warnings;
  for (const char* file : {"scrambled.txt", "reference.txt"}) {
    warnings += programName + ": warning: " + file +
                " has Windows (CR LF) line ends; each CR is kept as part of its line (README: \"Line ends\")\n";
  }
  runAndCheck(scrambled, reference, want, 16.0, warnings);
}

TEST_F(LargeInput, EmptyReferenceNamesAmongRealOnes) {
  const std::string reference = "\nLanterns\n\n\nStone Bridge\n\n";
  const std::string scrambled = "|1|2|3|4\nLantern|1|2|3|4\nLanterns|a\n\nSotne Bridge|x\nX|y\n";
  const plainmodel::Outcome want = plainmodel::repair(scrambled, reference, program());
  EXPECT_EQ(want.repaired, "Lanterns|1|2|3|4\nLanterns|a|||\nStone Bridge|x|||\n");
  runAndCheck(scrambled, reference, want);
}

TEST_F(LargeInput, ReferenceListOfOnlyEmptyLines) {
  const std::string reference(1000, '\n');
  const std::string scrambled = "|1|2|3|4\nLantern|1|2|3|4\n\nA|b\n";
  const plainmodel::Outcome want = plainmodel::repair(scrambled, reference, program());
  EXPECT_EQ(want.repaired, "");
  runAndCheck(scrambled, reference, want);
}

// A 1,000,000-byte name against several near-identical 1,000,000-byte
// references, after some that cannot pass (empty, short, too short by more
// than the tolerance): the first near-identical one wins.
TEST_F(LargeInput, MillionByteNameAgainstNearIdenticalReferences) {
  constexpr std::size_t kLength = 1000000;
  std::mt19937 draw(1000000);
  const std::string name = randomBytes(draw, kLength, "abcdefghijklmnopqrstuvwxyz ");
  std::string first = name;  // 40 substitutions: distance at most 40
  for (int i = 0; i < 40; ++i) first[draw() % kLength] = '#';
  std::string second = name;  // a few insertions and deletions
  second.erase(123456, 3);
  second.insert(654321, "xyz");
  const std::vector<std::string> references = {"", "Lantern", name.substr(0, 600000), first, second, name};
  std::string reference;
  for (const std::string& r : references) reference += r + "\n";
  const std::string scrambled = name + "|1|2|Artifact|3\nLanterm|0|0|Land|1\n";

  plainmodel::Outcome want;
  want.echo = scrambled;
  want.repaired = first + "|1|2|Artifact|3\nLantern|0|0|Land|1\n";
  if (program().statistics) {
    want.console = "Repaired card: " + first + "\nRepaired card: Lantern\nscrambled cards: 2\nrepaired cards: 2\n";
  } else if (!program().repairPrefix.empty()) {
    want.console = program().repairPrefix + first + "\n" + program().repairPrefix + "Lantern\n";
  }
  runAndCheck(scrambled, reference, want, 4.0);
}

// A card list of 1,000,000 lines drawn from a few dozen kinds of card:
// the expected files are the model's answer for each kind, in list order.
TEST_F(LargeInput, MillionLineCardList) {
  std::mt19937 draw(1000001);
  std::string reference;
  for (const std::string& name : kNames) reference += name + "\n";
  std::vector<std::string> kinds;
  for (const std::string& name : kNames) {
    for (int edits = 0; edits < 5; ++edits)
      kinds.push_back(misspelt(draw, name, edits) + "|1|2|Creature|" + std::to_string(edits));
  }
  kinds.emplace_back("");
  kinds.emplace_back("Unheard Of|3|4|Sorcery|1");
  std::vector<plainmodel::Outcome> perKind;
  for (const std::string& kind : kinds) perKind.push_back(plainmodel::repair(kind + "\n", reference, program()));

  constexpr std::size_t kLines = 1000000;
  std::string scrambled;
  plainmodel::Outcome want;
  std::size_t repairedCount = 0;
  for (std::size_t i = 0; i < kLines; ++i) {
    const std::size_t k = draw() % kinds.size();
    scrambled += kinds[k] + "\n";
    const plainmodel::Outcome& one = perKind[k];
    want.echo += one.echo;
    want.repaired += one.repaired;
    if (!one.repaired.empty()) {
      ++repairedCount;
      if (!program().repairPrefix.empty()) {
        want.console += program().repairPrefix;
        want.console += one.repaired.substr(0, one.repaired.find('|'));
        want.console += "\n";
      }
    }
  }
  if (program().statistics) {
    want.console += "scrambled cards: " + std::to_string(kLines) + "\n";
    want.console += "repaired cards: " + std::to_string(repairedCount) + "\n";
  }
  // Lines of about 28 bytes here: the card list holds the file's bytes once
  // and 16 bytes a card, the repaired cards their fields and 16 bytes a card
  // again, so the bound is a few times the file.
  runAndCheck(scrambled, reference, want, 4.0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: large_tests PROGRAM BINARY [--no-memory-bound] [gtest options]\n");
    return 2;
  }
  programName = argv[1];
  programPath = argv[2];
  if (argc > 3 && std::strcmp(argv[3], "--no-memory-bound") == 0) memoryBound = false;
  return RUN_ALL_TESTS();
}
