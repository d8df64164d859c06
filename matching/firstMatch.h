#ifndef MATCHING_FIRSTMATCH_H
#define MATCHING_FIRSTMATCH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "matching/levenshtein.h"
#include "matching/tolerance.h"

// Finds, for a card name, the first reference name in list order that passes
// the tolerance test: the smallest index i with
// passesTolerance(levenshteinDistance(name, references[i]), name.size(), precision).
// The reference list is prepared once (an index over it, built in the
// constructor); each query then answers for one card name. How the answer is
// found without measuring every reference is described in firstMatch.cpp.
class FirstMatchFinder {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // `references` must outlive the finder and stay unchanged.
  FirstMatchFinder(const std::vector<std::string>& references, Precision precision);

  // Index into `references` of the first name that passes for `name`, or
  // `none`. Not const: answers are remembered for names asked again.
  std::size_t find(std::string_view name);

 private:
  std::size_t search(std::string_view name);
  std::size_t scanAll(std::string_view name, std::size_t bound, std::size_t limit);
  std::size_t searchIndex(std::string_view name, std::size_t bound, std::size_t limit);
  void buildIndex();

  const std::vector<std::string>& references;
  Precision precision;

  // Length of each reference (saturated at UINT32_MAX).
  std::vector<std::uint32_t> lengths;
  // First index of each distinct reference name.
  std::unordered_map<std::string_view, std::size_t> firstExact;
  // Answers of earlier queries, by card name.
  std::unordered_map<std::string, std::size_t> answers;

  // Piece index: for every reference of at most kIndexedLength bytes, every
  // substring of 2, 3 and 4 bytes ("gram") with its position, grouped by
  // bucket. Entries of one bucket are in reference order.
  std::vector<std::uint32_t> bucketStart;  // bucket b holds entries [bucketStart[b], bucketStart[b+1])
  std::vector<std::uint32_t> entryReference;
  std::vector<std::uint16_t> entryPlace;  // position | reference length << 8
  std::uint32_t hashMask = 0;

  // Per-query work space.
  LevenshteinPattern pattern;
  std::vector<std::uint32_t> seen;  // query number that last collected each reference
  std::uint32_t queryNumber = 0;
  std::vector<std::uint32_t> candidates;
  std::vector<std::uint64_t> cover;
  std::vector<std::uint8_t> coverStep;
};

#endif
