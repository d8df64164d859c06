#ifndef MATCHING_PREPAREDREFERENCES_H
#define MATCHING_PREPAREDREFERENCES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/referenceList.h"
#include "matching/bagBound.h"
#include "matching/gramIndex.h"
#include "matching/pieceCut.h"
#include "matching/tolerance.h"

// The reference list laid out for the finder's search, shared by both of
// its preparations (fullPreparation.h, givenPreparation.h) and read-only
// while queries run. For a list of kFewestIndexed to GramIndex::kMaxNames
// references (indexable()), the references of at most GramIndex::kLongest
// bytes are copied into one arena, in order of length, then index (the
// order in which a gram index reads them, compact where the list's own
// strings lie scattered), with their lengths as bytes (0 for a longer
// one), the byte classes of the bag bound shared out by the list's bytes,
// and room for each reference's class counts: the full preparation packs
// them all (packAllCounts); with the given names' preparation alone, the
// search packs a reference's when it first tests it (packCounts), the one
// thing written while queries run.
class PreparedReferences {
 public:
  static constexpr std::size_t kFewestIndexed = 64;  // shorter lists are scanned

  PreparedReferences(const ReferenceList& referenceList, Tolerance given);

  const ReferenceList& list() const { return references; }
  // The tolerance's largestPassing(n), from a table for most lengths.
  std::int64_t largestPassing(std::size_t n) const {
    return n < kBoundsKept ? boundOfLength[n] : factor.largestPassing(n);
  }

  bool indexable() const { return arena != nullptr; }
  // The arena as a gram index takes it (indexable() only), its order by
  // length worked out again where it was released.
  IndexedNames names() const {
    if (order.empty()) order = GramIndex::orderByLength(lengths.data(), references.size());
    return IndexedNames{arena.get(),  arenaStart.data(), lengths.data(),      references.size(),
                        order.data(), order.size(),      lengthStarts.data()};
  }
  // Frees the order by length (names() makes it again): what a built index
  // no longer needs, before the class counts take their memory.
  void releaseOrder() { std::vector<std::uint32_t>().swap(order); }
  // The references longer than GramIndex::kLongest bytes, which the arena
  // and a gram index leave out, in list order (indexable() only).
  const std::vector<std::uint32_t>& longReferences() const { return longOnes; }
  // Each reference's length as a byte, 0 past GramIndex::kLongest (indexable() only).
  const std::uint8_t* lengthData() const { return lengths.data(); }
  std::string_view bytesOf(std::size_t ref) const {
    return std::string_view(arena.get() + arenaStart[ref], lengths[ref]);
  }
  const char* bytesAt(std::size_t ref) const { return arena.get() + arenaStart[ref]; }
  const ByteClasses& classes() const { return byteClasses; }
  const PackedClassCounts* counts() const { return classCounts.get(); }

  // The class counts of every reference, packed in arena order (one pass
  // over the arena; in list order where the order was released), or of
  // one reference; allCountsPacked() once all are.
  void packAllCounts();
  void packCounts(std::size_t ref);
  bool allCountsPacked() const { return allPacked; }

 private:
  static constexpr std::size_t kBoundsKept = GramIndex::kLongest + 1;

  const ReferenceList& references;
  const Tolerance factor;
  std::int64_t boundOfLength[kBoundsKept];
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> arenaStart;
  mutable std::vector<std::uint32_t> order;  // empty once released
  std::vector<std::uint32_t> lengthStarts;  // IndexedNames::lengthStarts
  std::vector<std::uint32_t> longOnes;
  std::unique_ptr<char[]> arena;
  std::unique_ptr<PackedClassCounts[]> classCounts;
  bool allPacked = false;
  ByteClasses byteClasses{};
};

// Work space of a preparation's plan for one name, kept between queries.
struct CutWork {
  CutScratch cutScratch;
  std::vector<Piece> cut;
  std::uint32_t countAt[GramIndex::kLongest] = {};
};

// What a preparation tells the search about one card name of n bytes with
// bound k >= 1: the first reference identical to it, and, where the index
// can answer it (n <= GramIndex::kLongest), the cut to look up in
// `index` and the length of the cut's grams (else gramLength 0: the
// references before firstIdentical are scanned in order). The cut has
// k + hits pieces, of which every reference within k holds `hits` in
// their windows (pieceCut.h).
struct NamePlan {
  std::size_t firstIdentical = 0;
  std::size_t gramLength = 0;
  const std::vector<Piece>* cut = nullptr;
  const GramIndex* index = nullptr;
  std::size_t hits = 1;
};

#endif
