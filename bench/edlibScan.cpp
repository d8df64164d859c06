// The first-match scan of the full-table algorithm, with each pair measured
// by edlib (edlibAlign, global mode, distance only, bound k = the largest
// passing distance of the card name), so a pair above the bound is given up
// early. A benchmark peer only.
//
//   cardbench-edlib [PREFIX]
//
// Output as cardbench-literal: repair lines of the first PREFIX cards on
// standard output, "cards=N prefix=P match_seconds=S" on standard error.

#include <edlib.h>

#include <cstdint>

#include "bench/benchFiles.h"
#include "matching/tolerance.h"
#include "tests/support/engineShortcuts.h"

int main(int argc, char** argv) {
  return runProgram("cardbench-edlib", [&] {
    PrefixRun run("cardbench-edlib");
    readPrefixRun(run, argc, argv);
    for (std::size_t c = 0; c < run.prefix; ++c) {
      const std::string_view name = run.cards[c].name;
      const std::int64_t k = largestPassingDistance(name.size(), 0.2675F);
      if (k < 0) continue;
      for (std::size_t r = 0; r < run.references.size(); ++r) {
        const std::string_view str = run.references[r];
        // With an empty side the distance is the other length.
        std::int64_t d = static_cast<std::int64_t>(name.size() + str.size());
        if (!name.empty() && !str.empty()) {
          EdlibAlignResult result =
              edlibAlign(name.data(), static_cast<int>(name.size()), str.data(), static_cast<int>(str.size()),
                         edlibNewAlignConfig(static_cast<int>(k), EDLIB_MODE_NW, EDLIB_TASK_DISTANCE, nullptr, 0));
          d = result.editDistance;
          edlibFreeAlignResult(result);
        }
        if (d >= 0 && d <= k) {
          repairTo(run, c, r);
          break;
        }
      }
    }
    return finishPrefixRun(run);
  });
}
