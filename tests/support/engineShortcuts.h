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

// A finder prepared for `names` with `preparation` and the window test's
// `form`.
inline FirstMatchFinder finderFor(const ReferenceList& references, Tolerance factor,
                                  const std::vector<std::string_view>& names, FirstMatchFinder::Preparation preparation,
                                  speedups::WindowForm form = speedups::fastestWindowForm()) {
  return FirstMatchFinder(
      references, factor, names, [](std::string_view name) { return name; },
      FirstMatchFinder::Choices{preparation, form});
}

// A finder prepared for `names` as the repair prepares one for the names of
// its cards (FirstMatchFinder::choicesFor).
inline FirstMatchFinder finderFor(const ReferenceList& references, Tolerance factor,
                                  const std::vector<std::string_view>& names) {
  return finderFor(references, factor, names, FirstMatchFinder::preparationFor(names.size(), references.size()));
}

// A finder prepared in full, for every name.
inline FirstMatchFinder fullFinder(const ReferenceList& references, Tolerance factor,
                                   speedups::WindowForm form = speedups::fastestWindowForm()) {
  return finderFor(references, factor, {}, FirstMatchFinder::Preparation::full, form);
}

#endif
