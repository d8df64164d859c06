#ifndef MATCHING_LEVENSHTEIN_H
#define MATCHING_LEVENSHTEIN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The Levenshtein distance over bytes: the least number of single-byte
// insertions, deletions and substitutions, each costing 1, that turn `zeile`
// into `spalte`. Symmetric; 0 for two empty strings. Memory is linear in the
// lengths; time is about max(n, m) * min(n, m, 2d) / 64 word steps for a
// distance d (see levenshtein.cpp).
int levenshteinDistance(std::string_view zeile, std::string_view spalte);

// One side of many bounded distances: a pattern prepared once (its match
// masks), then measured against many texts.
class LevenshteinPattern {
 public:
  LevenshteinPattern() = default;
  explicit LevenshteinPattern(std::string_view pattern) { reset(pattern); }

  void reset(std::string_view pattern);

  // The distance between the pattern and `text` when it is at most `bound`,
  // otherwise exactly bound + 1. The bytes given to reset() must still be
  // alive and unchanged; a later reset() does not read them.
  std::size_t bounded(std::string_view text, std::size_t bound) const;

 private:
  std::size_t singleWord(std::string_view text, std::size_t bound) const;
  std::size_t blocks(std::string_view text, std::size_t bound) const;

  std::string_view current;
  // Match masks of a pattern of at most 64 bytes: bit i of matchMasks[c] is set
  // when byte i of the pattern is c.
  std::array<std::uint64_t, 256> matchMasks{};
  std::array<unsigned char, 64> maskedBytes{};  // the bytes whose masks are set
  std::size_t maskedCount = 0;
  // Longer patterns: the bytes padded with zeros to whole blocks of 64; up
  // to kTableBlocks blocks, the match masks of every block too, built once
  // in reset(): blockMasks[c * blockCount + b] has bit i set when byte
  // 64 * b + i of the pattern is c (the rows of the bytes in paddedBytes
  // are the only ones not zero). Longer ones take a block's mask from its
  // bytes at each step, in memory linear in the pattern. And the per-block
  // state of one column (reused between calls).
  static constexpr std::size_t kTableBlocks = 64;
  std::vector<unsigned char> paddedBytes;
  std::vector<std::uint64_t> blockMasks;
  std::size_t blockCount = 0;
  mutable std::vector<std::uint64_t> blockPv, blockMv;
  mutable std::vector<std::int64_t> blockScore;
};

#endif
