// The full I/O floor: everything cardrestore does except the matching, with
// the answers known in advance.
//
//   cardbench-fullfloor --answers ANSWERS [--plain]   (prepares; not timed)
//   cardbench-fullfloor ANSWERS                       (the floor)
//
// With --answers it reads the two lists of the current directory, finds for
// every card the first passing reference, by the matching engine of the
// programs (FirstMatchFinder, single precision) or with --plain by the plain
// model's full-table scan, and writes ANSWERS: one line per card, the index
// of that reference or "-" for none.
//
// Otherwise it runs as cardrestore does, through the same shared code: reads
// "scrambled.txt" into card records and "reference.txt" into names, reads
// ANSWERS, prints and flushes "Repaired card: <name>" for each repaired card
// while it copies and renames it, replaces "repairedCards.txt" and then
// "scrambledList.txt" through a temporary file flushed to disk and renamed,
// and prints "scrambled cards: N" and "repaired cards: N". Its standard
// output and both files are then byte for byte those of cardrestore.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "cards/lines.h"
#include "listfiles/listFiles.h"
#include "listfiles/replacementFile.h"
#include "matching/firstMatch.h"
#include "report/runStatus.h"
#include "runner/fileReport.h"
#include "runner/runProgram.h"
#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

int prepare(const char* answersPath, bool plain) {
  RunStatus status("cardbench-fullfloor");
  CardList cards;
  ReferenceList references;
  reportRead("scrambled.txt", readCardList("scrambled.txt", cards), status);
  reportRead("reference.txt", readReferenceList("reference.txt", references), status);
  std::string text;
  FirstMatchFinder finder = fullFinder(references, 0.2675F);
  for (const CardView card : cards) {
    std::size_t match = kNone;
    if (plain) {
      const long long found = plainmodel::firstMatch(card.name, references, true);
      if (found >= 0) match = static_cast<std::size_t>(found);
    } else {
      match = finder.find(card.name);
      if (match == FirstMatchFinder::none) match = kNone;
    }
    text += match == kNone ? std::string("-") : std::to_string(match);
    text += '\n';
  }
  ReplacementFile file(answersPath);
  int err = file.open();
  if (err == 0) err = file.write(text);
  if (err == 0) err = file.commit();
  if (err != 0) status.fail("cannot write", answersPath, err);
  return status.exitStatus();
}

// The answers of ANSWERS, one per line; false when a line is neither "-"
// nor an index into `references`.
bool readAnswers(const char* path, std::size_t references, std::vector<std::size_t>& answers, RunStatus& status) {
  std::string text;
  if (!reportRead(path, readFileBytes(path, text), status)) return false;
  bool ok = true;
  forEachLine(text, false, [&](std::string_view line) {
    if (line == "-") {
      answers.push_back(kNone);
      return;
    }
    std::size_t value = 0;
    for (const char digit : line) {
      if (digit < '0' || digit > '9') ok = false;
      value = value * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (line.empty() || value >= references) ok = false;
    answers.push_back(value);
  });
  if (!ok) status.fail("bad answer in", path, EINVAL);
  return ok;
}

int floorRun(const char* answersPath) {
  RunStatus status("cardbench-fullfloor");
  CardList cards;
  ReferenceList references;
  reportRead("scrambled.txt", readCardList("scrambled.txt", cards), status);
  const std::size_t total = cards.size();
  reportRead("reference.txt", readReferenceList("reference.txt", references), status);
  std::vector<std::size_t> answers;
  answers.reserve(cards.size());
  if (!readAnswers(answersPath, references.size(), answers, status) || answers.size() != cards.size()) {
    if (status.ok()) status.fail("wrong number of answers in", answersPath, EINVAL);
    return status.exitStatus();
  }
  CardList repaired;
  std::size_t repairedCount = 0;
  for (std::size_t c = 0; c < cards.size(); ++c) {
    if (answers[c] == kNone) continue;
    const std::string_view str = references[answers[c]];
    status.printLine(std::string("Repaired card: ").append(str));
    ++repairedCount;
    repaired.appendRenamed(cards[c], str);
  }
  reportWrite("repairedCards.txt", writeCardList("repairedCards.txt", repaired), status);
  reportWrite("scrambledList.txt", writeCardList("scrambledList.txt", cards), status);
  status.printLine("scrambled cards: " + std::to_string(total));
  status.printLine("repaired cards: " + std::to_string(repairedCount));
  return status.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  return runProgram("cardbench-fullfloor", [&] {
    if (argc >= 3 && std::strcmp(argv[1], "--answers") == 0) {
      return prepare(argv[2], argc >= 4 && std::strcmp(argv[3], "--plain") == 0);
    }
    if (argc != 2) {
      std::fputs("usage: cardbench-fullfloor --answers ANSWERS [--plain] | cardbench-fullfloor ANSWERS\n", stderr);
      return 2;
    }
    return floorRun(argv[1]);
  });
}
