#include "matching/pieceCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matching/tolerance.h"
#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"
#include "tests/support/randomName.h"

namespace {

constexpr float kSingle = 0.2675F;  // restoreCards::L_TOLERANCE

std::size_t boundOf(std::size_t n) { return static_cast<std::size_t>(largestPassingDistance(n, kSingle)); }

// The plain version of the cost: every cut into `pieces` pieces of g to
// g + 2 bytes, tried one by one; each piece costs the least count among its
// grams times 2 * min(i, pieces - 1 - i, k) + 1.
std::uint64_t leastCost(std::size_t n, std::size_t k, std::size_t g, const std::vector<std::uint32_t>& countAt,
                        std::size_t from, std::size_t piece, std::size_t pieces) {
  if (piece == pieces) return from == n ? 0 : std::numeric_limits<std::uint64_t>::max();
  std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t length = g; length <= g + 2 && from + length <= n; ++length) {
    const std::uint64_t rest = leastCost(n, k, g, countAt, from + length, piece + 1, pieces);
    if (rest == std::numeric_limits<std::uint64_t>::max()) continue;
    std::uint32_t rarest = countAt[from];
    for (std::size_t p = from; p + g <= from + length; ++p) rarest = std::min(rarest, countAt[p]);
    best = std::min(best, rest + rarest * (2 * std::min({piece, pieces - 1 - piece, k}) + 1));
  }
  return best;
}

}  // namespace

TEST(PieceCut, GramLengthOfTheCut) {
  struct Case {
    std::size_t n, k, expected;
  };
  const Case cases[] = {
      {4, 1, 2},   {5, 1, 2},   {6, 1, 3}, {8, 2, 2}, {9, 2, 3},
      {12, 3, 3},  {40, 10, 3}, {8, 3, 0},  // 4 pieces of 2 bytes, but references up to 11 bytes: more than are indexed
      {30, 10, 0},                          // 11 pieces of 3 bytes do not fit, and references are too long for 2
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, cutGramLength(c.n, c.k, 10)) << c.n << " bytes, k " << c.k;
}

TEST(PieceCut, TheCutIsValidAndCheapest) {
  // Names of every length up to 60 with random gram counts (zeros
  // included), cut into k + 1 pieces and into more: the pieces lie end to
  // end over the whole name, each of g to g + 2 bytes, looked up by its
  // rarest gram, and no cut costs less.
  std::mt19937 rng(11);
  CutScratch scratch;
  std::vector<Piece> cut;
  for (std::size_t n = 4; n <= 60; ++n) {
    const std::size_t k = boundOf(n);
    const std::size_t g = cutGramLength(n, k, 10);
    if (g == 0) continue;
    for (int round = 0; round < 5; ++round) {
      std::vector<std::uint32_t> countAt(n);
      for (std::uint32_t& c : countAt) c = rng() % 4 == 0 ? 0 : rng() % 1000;
      const std::size_t pieces = round == 0 ? k + 1 : k + 1 + rng() % (n / g - k);
      const bool made = round == 0 ? chooseCut(n, k, g, countAt.data(), scratch, cut)
                                   : chooseCut(n, k, g, countAt.data(), scratch, cut, pieces);
      if (!made) {
        ASSERT_NE(k + 1, pieces) << n;  // k + 1 pieces of g to g + 2 bytes always fit
        EXPECT_LT((g + 2) * pieces, n);
        continue;
      }
      ASSERT_EQ(pieces, cut.size());
      std::uint64_t cost = 0;
      std::size_t end = 0;
      for (std::size_t i = 0; i < cut.size(); ++i) {
        const Piece& piece = cut[i];
        EXPECT_EQ(end, piece.start);
        EXPECT_EQ(i, piece.index);
        EXPECT_GE(piece.length, g);
        EXPECT_LE(piece.length, g + 2);
        EXPECT_GE(piece.gramStart, piece.start);
        EXPECT_LE(piece.gramStart + g, piece.start + piece.length);
        for (std::size_t p = piece.start; p + g <= piece.start + piece.length; ++p)
          EXPECT_LE(countAt[piece.gramStart], countAt[p]);
        EXPECT_EQ(countAt[piece.gramStart] * (2 * std::min({i, pieces - 1 - i, k}) + 1), piece.cost);
        cost += piece.cost;
        end = piece.start + piece.length;
      }
      EXPECT_EQ(n, end);
      if (n <= 40) {
        EXPECT_EQ(leastCost(n, k, g, countAt, 0, 0, pieces), cost) << n;
      }
    }
  }
}

TEST(PieceCut, EveryReferenceWithinTheBoundHoldsAPieceInItsWindow) {
  // The pigeonhole claim itself: for a name and a reference at distance at
  // most k (by the full table), some piece of the cut occurs in the
  // reference at a position its window allows. References are near copies
  // with edits crowded at the start, the end or anywhere.
  std::mt19937 rng(3);
  CutScratch scratch;
  std::vector<Piece> cut;
  int checked = 0;
  for (int round = 0; round < 6000; ++round) {
    const int alphabet = round % 2 == 0 ? 2 : 5;
    const std::size_t n = 4 + rng() % 60;
    const std::size_t k = boundOf(n);
    const std::size_t g = cutGramLength(n, k, 10);
    if (g == 0) continue;
    const std::string name = randomName(rng, n, alphabet);
    std::string ref = name;
    const std::size_t edits = rng() % (k + 2);
    for (std::size_t e = 0; e < edits; ++e) {
      const std::size_t span = std::max<std::size_t>(ref.size(), 1);
      std::size_t at = rng() % span;
      if (round % 3 == 1) at = at % 4;
      if (round % 3 == 2) at = ref.size() - std::min(ref.size(), at % 4);
      at = std::min(at, ref.size());
      switch (rng() % 3) {
        case 0:
          ref.insert(ref.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>('a' + rng() % alphabet));
          break;
        case 1:
          if (at < ref.size()) ref.erase(at, 1);
          break;
        default:
          if (at < ref.size()) ref[at] = static_cast<char>('a' + rng() % alphabet);
          break;
      }
    }
    if (static_cast<std::size_t>(plainmodel::fullTableDistance(name, ref)) > k) continue;
    std::vector<std::uint32_t> countAt(n);
    for (std::uint32_t& c : countAt) c = 1 + rng() % 50;
    ASSERT_TRUE(chooseCut(n, k, g, countAt.data(), scratch, cut));
    bool held = false;
    for (const Piece& piece : cut) {
      const Window window = pieceWindow(piece, n, k, ref.size());
      for (std::int64_t q = window.low; q <= window.high && !held; ++q)
        held = ref.compare(static_cast<std::size_t>(q), piece.length, name, piece.start, piece.length) == 0;
    }
    ASSERT_TRUE(held) << "round " << round << ": " << name << " / " << ref;
    ++checked;
  }
  EXPECT_GT(checked, 2000);
}

TEST(PieceCut, WindowOfAPiece) {
  // Piece i = 1 of a cut of a 20-byte name with k = 5, starting at 6.
  const Piece piece{6, 3, 6, 1, 0};
  struct Case {
    std::size_t m;
    std::int64_t low, high;
  };
  // [p - i, p + i] = [5, 7] and [p + m - n - 4, p + m - n + 4], within [0, m - 3].
  const Case cases[] = {{20, 5, 7}, {15, 5, 5}, {16, 5, 6}, {25, 7, 7}, {24, 6, 7}, {14, 5, 4}};
  for (const Case& c : cases) {
    const Window window = pieceWindow(piece, 20, 5, c.m);
    EXPECT_EQ(c.low, window.low) << c.m;
    EXPECT_EQ(c.high, window.high) << c.m;
  }
  // Clipped to the reference: the last piece of a name in a shorter one.
  // [13, 21] and [14, 16], the piece ending by byte 18.
  const Window clipped = pieceWindow(Piece{17, 3, 17, 4, 0}, 20, 5, 18);
  EXPECT_EQ(14, clipped.low);
  EXPECT_EQ(15, clipped.high);
}
