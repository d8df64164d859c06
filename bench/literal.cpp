// The full-table algorithm as a whole program: for every card the
// references in order, for every pair the whole (n+1) x (m+1) table of the
// plain model (tests/model: every cell initialised, every inner cell filled,
// to the last one, whatever the values reached), the single-precision test,
// the first passing reference taken. No length filter, no index, no memory
// of earlier cards.
//
//   cardbench-literal [PREFIX]
//
// Only the first PREFIX cards (all by default) are matched; their repair
// lines go to standard output, each flushed, and standard error gets
// "cards=N prefix=P match_seconds=S", from which the time for all N cards is
// estimated by scaling S by N / P.

#include "bench/benchFiles.h"
#include "tests/model/plainModel.h"

int main(int argc, char** argv) {
  return runProgram("cardbench-literal", [&] {
    PrefixRun run("cardbench-literal");
    readPrefixRun(run, argc, argv);
    for (std::size_t c = 0; c < run.prefix; ++c) {
      const long long match = plainmodel::firstMatch(run.cards[c].name, run.references, true);
      if (match >= 0) repairTo(run, c, static_cast<std::size_t>(match));
    }
    return finishPrefixRun(run);
  });
}
