// Times one bounded distance between the card name and the reference name of
// a --long-pair workload in the current directory, by this project's code and
// by edlib (global mode, the same bound), each repeated; prints
// "bytes=N bound=K distance=D ours_ms=A edlib_ms=B" (milliseconds per call).

#include <edlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "listfiles/listFiles.h"
#include "matching/levenshtein.h"
#include "matching/tolerance.h"
#include "runner/fileReport.h"
#include "tests/support/engineShortcuts.h"

int main() {
  RunStatus status("cardbench-pair");
  CardList cards;
  ReferenceList refs;
  reportRead("scrambled.txt", readCardList("scrambled.txt", cards), status);
  reportRead("reference.txt", readReferenceList("reference.txt", refs), status);
  if (cards.size() == 0 || refs.empty()) return 1;
  const std::string_view name = cards[0].name;
  const std::string_view ref = refs[0];
  const auto bound = static_cast<std::size_t>(largestPassingDistance(name.size(), 0.2675F));
  auto perCall = [](auto&& call) {
    int reps = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
      call();
      ++reps;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.5);
    return elapsed * 1000 / reps;
  };
  std::size_t ours = 0;
  int theirs = 0;
  const double oursMs = perCall([&] { ours = boundedDistance(name, ref, bound); });
  const double edlibMs = perCall([&] {
    EdlibAlignResult r =
        edlibAlign(name.data(), static_cast<int>(name.size()), ref.data(), static_cast<int>(ref.size()),
                   edlibNewAlignConfig(static_cast<int>(bound), EDLIB_MODE_NW, EDLIB_TASK_DISTANCE, nullptr, 0));
    theirs = r.editDistance;
    edlibFreeAlignResult(r);
  });
  std::printf("bytes=%zu bound=%zu distance=%zu edlib_distance=%d ours_ms=%.4f edlib_ms=%.4f\n", name.size(), bound,
              ours, theirs, oursMs, edlibMs);
  return ours == static_cast<std::size_t>(theirs) ? 0 : 1;
}
