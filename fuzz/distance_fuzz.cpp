// Fuzz target: the edit distance and the tolerance bound against the plain
// model.
//
// Any two byte strings: levenshteinDistance equals the full-table distance in
// both argument orders; for any bound k, boundedDistance and a prepared
// LevenshteinPattern give that distance when it is at most k and k + 1
// otherwise. Any name length: largestPassingDistance is the
// largest distance that the literal test lets pass, and passesTolerance is
// that literal test, in both precisions.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "matching/levenshtein.h"
#include "matching/tolerance.h"
#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkBound(std::size_t length, std::int64_t distance) {
  // The factors of the programs: restoreCards::L_TOLERANCE and onepass's
  // `tolerance`.
  for (const bool single : {true, false}) {
    const Tolerance precision = single ? Tolerance(0.2675F) : Tolerance(0.2675);
    const std::int64_t largest = largestPassingDistance(length, precision);
    check(largest >= -1);
    check(largest == -1 || plainmodel::passes(largest, length, single));
    check(!plainmodel::passes(largest + 1, length, single));
    for (const std::int64_t d : {largest - 1, largest, largest + 1, distance}) {
      if (d < 0) continue;
      check(passesTolerance(d, length, precision) == plainmodel::passes(d, length, single));
      check(passesTolerance(d, length, precision) == (d <= largest));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, std::size_t{1} << 40);
  const std::int64_t someDistance = in.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t{1} << 40);
  checkBound(length, someDistance);
  checkBound(length & 0xFFFF, someDistance & 0xFFFF);

  // Any bound: mostly near the distance, sometimes any value at all.
  const bool anyBound = in.ConsumeBool();
  const std::size_t bound =
      anyBound ? in.ConsumeIntegral<std::size_t>() : in.ConsumeIntegralInRange<std::size_t>(0, 300);
  const std::string a = in.ConsumeRandomLengthString(4096);
  const std::string b = in.ConsumeRemainingBytesAsString();
  const int expected = plainmodel::fullTableDistance(a, b);
  check(levenshteinDistance(a, b) == expected);
  check(levenshteinDistance(b, a) == expected);

  // Within the bound the distance itself, beyond it exactly bound + 1.
  const std::size_t full = static_cast<std::size_t>(expected);
  const std::size_t cut = full <= bound ? full : bound + 1;
  check(boundedDistance(a, b, bound) == cut);
  check(boundedDistance(b, a, bound) == cut);
  // A prepared pattern gives the same, also when used again.
  const LevenshteinPattern pattern(a);
  check(pattern.bounded(b, bound) == cut);
  check(pattern.bounded(a, bound) == 0);
  check(pattern.bounded(b, bound) == cut);
  return 0;
}
