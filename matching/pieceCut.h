#ifndef MATCHING_PIECECUT_H
#define MATCHING_PIECECUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The cut of a card name into pieces for the pigeonhole filter.
//
// A name of n bytes with largest passing distance k is cut into k + 1
// consecutive pieces P_0..P_k of g to g + 2 bytes. In an alignment with
// e <= k edits, let e_j be the edits that fall on piece j and
// D(i) = e_0 + ... + e_(i-1) - i; D falls by exactly one at a piece without
// edits, rises or stays otherwise, starts at 0 and ends at e - k - 1 < e - k.
// At the first i where D(i + 1) < e - k, piece i has no edit, at most i edits
// lie left of it and at most k - i right of it. So P_i occurs unchanged in the
// reference, of m bytes, at a position q with |q - p_i| <= i and
// |q - p_i - (m - n)| <= k - i: every reference within k holds some piece in
// its window (pigeonhole filter: Wu and Manber 1992, Baeza-Yates and Navarro
// 1999; the narrowed windows are the multi-match-aware selection of Li, Deng,
// Wang and Feng, "Pass-Join", VLDB 2012). A piece is looked up by its rarest
// g-byte gram, which then occurs at the window shifted by the gram's offset.
//
// Among the cuts, a dynamic programme picks the one whose grams are rarest,
// each gram's count weighed by the width of its piece's window.
//
// A cut into k + s pieces (s >= 1) says more: every reference within k
// holds s of them unchanged, each in a window of its own. With D as above,
// D(k + s) <= e - k - s <= -s, and D falls by exactly one at a piece
// without edits and never otherwise; so for each t = 1..s there is a first
// piece i_t where D falls from 1 - t to -t, i_1 < ... < i_s, each without
// edits. Left of piece i_t lie D(i_t) + i_t = i_t - t + 1 <= i_t edits (and
// at most k), right of it at most k - (i_t - t + 1) <= k + s - 1 - i_t
// (and at most k). So piece i lies, when it is one of the s, with
// |q - p_i| <= min(i, k) and |q - p_i - (m - n)| <= min(k + s - 1 - i, k):
// for s = 1 the window above. A reference in which fewer than s pieces
// occur in their windows lies above k (the count filter of firstMatch.cpp).

struct Piece {
  std::uint32_t start;      // first byte in the name
  std::uint32_t length;     // g to g + 2 bytes
  std::uint32_t gramStart;  // first byte of its rarest gram
  std::uint32_t index;      // i: its place in the cut, 0..pieces - 1
  std::uint64_t cost;       // the gram's count times the window's width
};

// Positions of the piece's first byte in a reference of m bytes that the
// window allows; empty when low > high.
struct Window {
  std::int64_t low, high;
};

// The gram length of the cut of a name of n bytes with bound k: 3 where the
// name holds k + 1 pieces of 3 bytes, else 2 where it holds k + 1 of 2 bytes
// and every reference within k is no longer than `twoByteIndexed` (the
// longest names whose 2-byte grams are indexed); 0 when there is no cut.
std::size_t cutGramLength(std::size_t n, std::size_t k, std::size_t twoByteIndexed);

// Work space of chooseCut, kept between calls.
struct CutScratch {
  std::vector<std::uint64_t> rarest;
  std::vector<std::uint64_t> cover;
  std::vector<std::uint8_t> step;
};

// The cut of a name of n bytes (at most 255) into `pieces` pieces (at least
// k + 1) of g to g + 2 bytes, given countAt[p], the number of occurrences
// of the gram at position p (p + g <= n), whose total cost is least, each
// piece's count weighed by the width of its window in a cut of that many
// pieces. Fills `cut` in name order and returns true, or returns false
// when no cut exists.
bool chooseCut(std::size_t n, std::size_t k, std::size_t g, const std::uint32_t* countAt, CutScratch& scratch,
               std::vector<Piece>& cut, std::size_t pieces);
// The cut into k + 1 pieces.
inline bool chooseCut(std::size_t n, std::size_t k, std::size_t g, const std::uint32_t* countAt, CutScratch& scratch,
                      std::vector<Piece>& cut) {
  return chooseCut(n, k, g, countAt, scratch, cut, k + 1);
}

// Where the piece's gram (at gramStart) may stand in any reference within k
// of a name of n bytes, whatever its length: from the start in
// [positionLow, positionHigh] and from the end in [fromEndLow, fromEndHigh],
// the lows clamped at 0 (the window of step 4b of firstMatch.cpp), for a
// piece of a cut into `pieces` pieces (at least k + 1).
struct GramWindow {
  std::int64_t positionLow, positionHigh, fromEndLow, fromEndHigh;
  bool empty() const { return positionHigh < positionLow || fromEndHigh < fromEndLow; }
};

inline GramWindow gramWindow(const Piece& piece, std::size_t n, std::size_t k, std::size_t pieces) {
  const auto p = static_cast<std::int64_t>(piece.start);
  const auto i = static_cast<std::int64_t>(piece.index);
  const auto off = static_cast<std::int64_t>(piece.gramStart - piece.start);
  const auto bound = static_cast<std::int64_t>(k);
  const std::int64_t left = std::min(i, bound);
  const std::int64_t rest = std::min(static_cast<std::int64_t>(pieces) - 1 - i, bound);
  const auto fromEnd = static_cast<std::int64_t>(n) - p - off;
  return {std::max<std::int64_t>(p - left + off, 0), p + left + off, std::max<std::int64_t>(fromEnd - rest, 0),
          fromEnd + rest};
}
// The window in a cut into k + 1 pieces.
inline GramWindow gramWindow(const Piece& piece, std::size_t n, std::size_t k) {
  return gramWindow(piece, n, k, k + 1);
}

// The window of a piece of a cut for a name of n bytes with bound k, in a
// reference of m bytes: [p - i, p + i] and [p + (m - n) - (k - i),
// p + (m - n) + (k - i)], within the reference.
inline Window pieceWindow(const Piece& piece, std::size_t n, std::size_t k, std::size_t m) {
  const auto p = static_cast<std::int64_t>(piece.start);
  const auto i = static_cast<std::int64_t>(piece.index);
  const auto shift = static_cast<std::int64_t>(m) - static_cast<std::int64_t>(n);
  const auto rest = static_cast<std::int64_t>(k) - i;
  const std::int64_t low = p - i > p + shift - rest ? p - i : p + shift - rest;
  const std::int64_t high = p + i < p + shift + rest ? p + i : p + shift + rest;
  const std::int64_t last = static_cast<std::int64_t>(m) - static_cast<std::int64_t>(piece.length);
  return Window{low > 0 ? low : 0, high < last ? high : last};
}

#endif
