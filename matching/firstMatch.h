#ifndef MATCHING_FIRSTMATCH_H
#define MATCHING_FIRSTMATCH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "matching/levenshtein.h"
#include "matching/nameTable.h"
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
  // One run of index entries to read for a query: the entries of one bucket
  // for one reference length, whose gram position must lie in [low, high].
  struct Stream {
    std::uint32_t begin, end;
    std::uint32_t low, high;
  };

  std::size_t search(std::string_view name);
  std::size_t scanAll(std::string_view name, std::size_t bound, std::size_t limit);
  std::size_t searchIndex(std::string_view name, std::size_t bound, std::size_t limit);
  void buildIndex();
  std::size_t bucketOf(std::uint32_t gram, std::size_t gramLength) const;

  const std::vector<std::string>& references;
  Precision precision;

  // Length of each reference (saturated at UINT32_MAX), and for references
  // of at most kIndexedLength bytes a copy of their bytes in one arena, so
  // that measuring a candidate touches one place in memory.
  std::vector<std::uint32_t> lengths;
  std::vector<std::uint32_t> arenaStart;
  std::string arena;
  // Byte histogram of each indexed reference, bytes merged into 32 classes
  // (c & 31); such references have at most 255 bytes, so no count
  // overflows (see firstMatch.cpp, "bag bound").
  struct Histogram {
    alignas(16) std::uint8_t count[32];
  };
  std::vector<Histogram> histograms;
  // First index of each distinct reference name.
  NameTable firstExact;
  // Answers of earlier queries, by card name (names kept in answerNames).
  NameTable answers;
  ByteStore answerNames;

  // Gram index: every 3-byte substring ("gram") of every reference of at
  // most kIndexedLength bytes, and every 2-byte one of references of at most
  // kShortLength bytes, as entries (reference index << 8 | position) with the
  // reference's length beside them, in buckets by hash of the gram; within a
  // bucket ordered by reference length, then reference index.
  std::vector<std::uint32_t> bucketStart;  // bucket b holds entries [bucketStart[b], bucketStart[b+1])
  std::vector<std::uint32_t> entries;
  std::vector<std::uint8_t> entryLength;
  unsigned bucketShift = 64;

  // Per-query work space.
  LevenshteinPattern pattern;
  std::vector<std::uint64_t> seen;  // bit per reference: a candidate of the current slice
  std::vector<Stream> streams;
  std::vector<std::uint64_t> cover;
  std::vector<std::uint8_t> coverStep;
};

#endif
