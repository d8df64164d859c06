#ifndef TESTS_SUPPORT_CUTCHECKS_H
#define TESTS_SUPPORT_CUTCHECKS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "matching/preparedReferences.h"

// A plan's cut of `name` for up to k edits: k + 1 pieces, each starting
// where the one before ends, that together cover the whole name.
inline void expectCutCoversName(const NamePlan& plan, std::size_t k, const std::string& name) {
  ASSERT_EQ(k + 1, plan.cut->size()) << name;
  std::size_t next = 0;
  for (const Piece& piece : *plan.cut) {
    EXPECT_EQ(next, piece.start) << name;
    next += piece.length;
  }
  EXPECT_EQ(name.size(), next) << name;
}

// The plain count of the count filter: for each reference below upTo of
// `shortest` to `longest` bytes, the pieces of the cut whose gram of g
// bytes it holds at a start x of the piece with |x - p| <= min(i, k) and
// |x - p - (m - n)| <= min(pieces - 1 - i, k).
inline std::vector<std::size_t> plainPieceCounts(const std::vector<std::string>& references, const std::string& name,
                                                 std::size_t g, const std::vector<Piece>& cut, std::size_t k,
                                                 std::size_t shortest, std::size_t longest, std::size_t upTo) {
  std::vector<std::size_t> counts(references.size(), 0);
  const auto n = static_cast<long>(name.size());
  const auto pieces = static_cast<long>(cut.size());
  const auto bound = static_cast<long>(k);
  const auto width = static_cast<long>(g);
  for (std::size_t r = 0; r < upTo; ++r) {
    const auto m = static_cast<long>(references[r].size());
    if (m < static_cast<long>(shortest) || m > static_cast<long>(longest)) continue;
    for (const Piece& piece : cut) {
      const long p = piece.start;
      const long i = piece.index;
      const long off = piece.gramStart - piece.start;
      const long left = std::min(i, bound);
      const long right = std::min(pieces - 1 - i, bound);
      const std::string gram = name.substr(piece.gramStart, g);
      bool held = false;
      for (long x = p - left; x <= p + left && !held; ++x) {
        if (x + off < 0 || x + off + width > m || std::abs(x - p - (m - n)) > right) continue;
        held = references[r].compare(static_cast<std::size_t>(x + off), g, gram) == 0;
      }
      counts[r] += held ? 1 : 0;
    }
  }
  return counts;
}

#endif
