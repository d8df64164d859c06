#ifndef MATCHING_NEARESTNAME_H
#define MATCHING_NEARESTNAME_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "matching/levenshtein.h"
#include "matching/preparedReferences.h"
#include "matching/speedups.h"
#include "matching/tolerance.h"

class FullPreparation;

// The largest distance suggested for a card name of n bytes: the largest d
// with d < 2 * (n * factor), the product taken in the factor's precision as
// the tolerance test takes it, or -1 for an empty name. Doubling a float or
// a double is exact, and so is doubling n before the conversion, so this is
// the tolerance test for a name of 2n bytes: tolerance.largestPassing(2n).
std::int64_t suggestionBound(const Tolerance& tolerance, std::size_t n);

// The reference nearest to a name: its index and distance.
struct NearestName {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t reference = none;
  std::size_t distance = 0;
};

// Finds, for a card name, the reference name at the smallest edit distance
// that is at most a given bound, the first in list order among equals; the
// answer is what measuring every reference would give. How it is found is
// described in nearestName.cpp. Works on a finder's prepared references and
// full preparation (matching/firstMatch.h), which must outlive it, with the
// finder's form of the window test.
class NearestNameSearch {
 public:
  // References measured side by side (nearestName.cpp).
  static constexpr std::size_t kLanes = 8;

  NearestNameSearch(const PreparedReferences& prepared, const FullPreparation& fullPreparation,
                    speedups::WindowForm form);

  // The nearest reference to `query` (hash NameTable::hashOf) at index
  // `from` or later whose distance is at most `bound`, or none (also for a
  // negative bound). The caller knows that every reference before `from`
  // lies further than `bound` from the name (a card's first passing
  // reference gives that); 0 asks about all.
  NearestName find(std::string_view query, std::uint64_t hash, std::int64_t bound, std::size_t from);

 private:
  NearestName scanInOrder(std::size_t bound, std::size_t from);
  NearestName searchIndex(std::size_t bound, std::size_t cutBound, std::size_t from, const NamePlan& plan);
  NearestName scanByLength(std::size_t bound, std::size_t from);
  void layOutCounts();
  void markPiece(const GramIndex& index, const Piece& piece, std::uint32_t gram, std::size_t bound, std::size_t cutBound,
                 std::size_t from);
  void measureBatch(const std::uint32_t* refs, std::size_t count, std::size_t bound, NearestName& best);
  void consider(std::uint32_t ref, const unsigned char* bytes, std::size_t m, std::size_t bound, NearestName& best);
  void measureWaiting(std::size_t bound, NearestName& best);
  static std::int64_t allowedFor(std::uint32_t ref, std::size_t bound, const NearestName& best);

  const PreparedReferences& references;
  const FullPreparation& full;
  const speedups::WindowForm windowForm;

  // What one query uses and the next overwrites: the name, its pattern and
  // class counts; the cut's work space; a bit per reference (a candidate)
  // with the words that hold one, left clear after each query; a batch of
  // candidates.
  std::string_view name;
  LevenshteinPattern pattern;
  std::array<std::uint64_t, 256> masks{};  // of a name of at most 64 bytes: bit i where byte i is c
  std::vector<std::uint8_t> maskedBytes;
  NameClassCounts ownCounts{};
  CutWork cutWork;
  std::vector<std::uint64_t> marked;
  std::vector<std::uint32_t> markedWords;
  std::vector<std::uint32_t> listed;
  // Up to kLanes references waiting to be measured, with their bytes.
  std::uint32_t waiting[kLanes] = {};
  const unsigned char* waitingBytes[kLanes] = {};
  std::size_t waitingSizes[kLanes] = {};
  std::size_t waitingCount = 0;
  // The class counts of the references in the prepared order (by length,
  // then index), laid out on the first search by length.
  std::vector<PackedClassCounts> orderedCounts;
  // With the class lanes (AVX2 window form): 64 byte classes; the name's class
  // masks (names of at most 16 bytes by the 64 classes, of 17 to 32 by the
  // classes modulo 32); and the classes of the references of 1 to
  // kClassLongest bytes in the prepared order, kClassLanes to a block, row
  // j of a block the classes of byte j; classRowsAt[m] is where those of m
  // bytes begin.
  static constexpr std::size_t kClassLongest = 63;
  bool classLanes = false;
  std::uint8_t classOf[256] = {};
  alignas(64) std::uint16_t shortMasks[64] = {};
  alignas(64) std::uint32_t classMasks[32] = {};
  std::vector<std::uint8_t> classRows;
  std::vector<std::size_t> classRowsAt;
};

#endif
