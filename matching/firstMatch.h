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
  std::size_t search(std::string_view name);
  std::size_t scanAll(std::string_view name, std::size_t bound, std::size_t limit);
  std::size_t searchIndex(std::string_view name, std::size_t bound, std::size_t limit);
  void buildIndex();
  // Dense id of a gram key (see firstMatch.cpp), or noGram.
  std::uint32_t gramId(std::uint32_t key) const;
  std::uint32_t addGram(std::uint32_t key);
  void growGramTable();

  const std::vector<std::string>& references;
  Precision precision;

  // Length of each reference (saturated at UINT32_MAX), and for references
  // of at most kIndexedLength bytes their length as a byte and a copy of
  // their bytes in one arena, so that testing a candidate touches little
  // memory.
  std::vector<std::uint32_t> lengths;
  std::vector<std::uint8_t> shortLengths;
  std::vector<std::uint32_t> arenaStart;
  std::string arena;
  // Byte counts of each indexed reference, bytes merged into 32 classes
  // (c & 31), one 4-bit count per class, 15 standing for "15 or more" (see
  // firstMatch.cpp, "bag bound").
  struct ClassCounts {
    alignas(16) std::uint8_t packed[16];  // class c in the low nibble of byte c % 16 for c < 16, else the high one
  };
  std::vector<ClassCounts> classCounts;
  // First index of each distinct reference name.
  NameTable firstExact;
  // Answers of earlier queries, by card name (names kept in answerNames).
  NameTable answers;
  ByteStore answerNames;

  // Gram index: every 3-byte substring ("gram") of every reference of at
  // most kIndexedLength bytes, and every 2-byte one of references of at most
  // kShortLength bytes, as entries (reference index << 8 | position). Each
  // distinct gram has a dense id (gramSlots: an open-addressing table from
  // gram key to id); its entries are ordered by reference length, then
  // index, and its directory row gives where each length starts.
  struct GramSlot {
    std::uint32_t key, id;
  };
  struct GramInfo {
    std::uint32_t row;    // directory[row + (m - shortest)]: first entry of length m
    std::uint32_t total;  // entries of the gram
    std::uint8_t shortest, longest;
  };
  std::vector<GramSlot> gramSlots;
  unsigned gramShift = 32;
  std::vector<GramInfo> grams;
  std::vector<std::uint32_t> directory;
  std::vector<std::uint32_t> entries;

  // Per-query work space: a bit per reference (a candidate).
  LevenshteinPattern pattern;
  std::vector<std::uint64_t> seen;
  std::vector<std::uint32_t> firstPiece;  // candidates of the cheapest piece
  std::vector<std::uint64_t> cover;
  std::vector<std::uint8_t> coverStep;
};

#endif
