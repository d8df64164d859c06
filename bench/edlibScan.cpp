// The same first-match scan as the original algorithm, with each pair
// measured by edlib (edlibAlign, global mode, distance only, bound k = the
// largest passing distance of the card name), so a pair above the bound is
// given up early. A benchmark peer only.
//
//   cardbench-edlib [PREFIX]
//
// Output as cardbench-literal: repair lines of the first PREFIX cards on
// standard output, "cards=N prefix=P match_seconds=S" on standard error.

#include <edlib.h>

#include "benchFiles.h"
#include "matching/tolerance.h"

int main(int argc, char** argv) {
  const PrefixRun run = readPrefixRun(argc, argv);
  const std::string referenceText = readWhole("reference.txt");
  const std::vector<std::string_view> referenceList = splitLines(referenceText);

  const auto start = std::chrono::steady_clock::now();
  std::string repaired;
  for (std::size_t c = 0; c < run.prefix; ++c) {
    const std::string_view name = run.cards[c].field[0];
    const std::int64_t k = largestPassingDistance(name.size(), 0.2675F);
    if (k < 0) continue;
    for (const std::string_view str : referenceList) {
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
        std::cout << "Repaired card: " << str << std::endl;
        appendCard(run.cards[c], repaired, &str);
        break;
      }
    }
  }
  finishPrefixRun(run, repaired, start);
  return 0;
}
