#ifndef TESTS_SUPPORT_ENGINESHORTCUTS_H
#define TESTS_SUPPORT_ENGINESHORTCUTS_H

// One-call forms of the matching engine's parts, for tests, fuzz targets
// and the benchmark; the programs use the parts themselves.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/referenceList.h"
#include "matching/bagBound.h"
#include "matching/firstMatch.h"
#include "matching/levenshtein.h"
#include "matching/tolerance.h"

inline bool passesTolerance(std::int64_t distance, std::size_t nameLength, Tolerance tolerance) {
  return tolerance.passes(distance, nameLength);
}

inline std::int64_t largestPassingDistance(std::size_t nameLength, Tolerance tolerance) {
  return tolerance.largestPassing(nameLength);
}

// The distance between `a` and `b` when it is at most `bound`, otherwise
// exactly bound + 1 (the shorter one is the pattern: fewer blocks).
inline std::size_t boundedDistance(std::string_view a, std::string_view b, std::size_t bound) {
  if (a.size() > b.size()) std::swap(a, b);
  return LevenshteinPattern(a).bounded(b, bound);
}

// c & 31 for every byte c: a fixed map of bytes to classes.
inline ByteClasses lowBitClasses() {
  ByteClasses classes{};
  for (unsigned c = 0; c < 256; ++c) classes.of[c] = static_cast<std::uint8_t>(c & 31);
  return classes;
}

// A finder prepared for `names`, as the programs prepare one for the names
// of their cards; `preparation` may force one of the two preparations.
inline FirstMatchFinder finderFor(
    const ReferenceList& references, Tolerance factor, const std::vector<std::string_view>& names,
    FirstMatchFinder::Preparation preparation = FirstMatchFinder::Preparation::automatic) {
  return FirstMatchFinder(
      references, factor, names, [](std::string_view name) { return name; }, preparation);
}

// A finder prepared in full, for every name.
inline FirstMatchFinder fullFinder(const ReferenceList& references, Tolerance factor) {
  return finderFor(references, factor, {}, FirstMatchFinder::Preparation::full);
}

#endif
