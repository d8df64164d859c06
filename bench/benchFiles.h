#ifndef BENCH_BENCHFILES_H
#define BENCH_BENCHFILES_H

// The run of a peer that matches only a prefix of the card list (the
// full-table program and the edlib scan). It reads and writes as the
// programs do, through the shared list-file code: both lists read into
// records, one flushed "Repaired card: <name>" line per repaired card, both
// output files replaced through a temporary file flushed to disk. Only the
// matching is the peer's own.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>

#include "cards/Cards.h"
#include "listfiles/listFiles.h"
#include "report/runStatus.h"
#include "runner/fileReport.h"
#include "runner/runProgram.h"

struct PrefixRun {
  explicit PrefixRun(const char* program) : status(program) {}

  RunStatus status;
  CardList cards;
  ReferenceList references;
  CardList repaired;
  std::size_t prefix = 0;  // how many cards to match
  std::chrono::steady_clock::time_point start;
};

// Reads "scrambled.txt" and "reference.txt"; PREFIX, the first argument,
// is how many cards to match (all by default). The matching time starts
// when this returns.
inline void readPrefixRun(PrefixRun& run, int argc, char** argv) {
  reportRead("scrambled.txt", readCardList("scrambled.txt", run.cards), run.status);
  reportRead("reference.txt", readReferenceList("reference.txt", run.references), run.status);
  run.prefix = run.cards.size();
  if (argc > 1) run.prefix = std::min<std::size_t>(std::strtoull(argv[1], nullptr, 10), run.prefix);
  run.start = std::chrono::steady_clock::now();
}

// Card `c` is repaired to reference `match`: prints its repair line and
// keeps the renamed card.
inline void repairTo(PrefixRun& run, std::size_t c, std::size_t match) {
  const std::string_view str = run.references[match];
  run.status.printLine(std::string("Repaired card: ").append(str));
  run.repaired.appendRenamed(run.cards[c], str);
}

// Reports "cards=N prefix=P match_seconds=S" on standard error, S being the
// matching time, then writes both output files. Returns the exit status.
inline int finishPrefixRun(PrefixRun& run) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
  std::cerr << "cards=" << run.cards.size() << " prefix=" << run.prefix << " match_seconds=" << seconds << "\n";
  reportWrite("repairedCards.txt", writeCardList("repairedCards.txt", run.repaired), run.status);
  reportWrite("scrambledList.txt", writeCardList("scrambledList.txt", run.cards), run.status);
  return run.status.exitStatus();
}

#endif
