#include "matching/levenshtein.h"

#include <algorithm>

#include "matching/speedups.h"

// Bit-parallel edit distance.
//
// The table D[i][j] (pattern prefix of i bytes against text prefix of j
// bytes) is never stored. Each column is held as its vertical differences
// D[i][j] - D[i-1][j], which are -1, 0 or +1, in two bit vectors: Pv (the +1
// rows) and Mv (the -1 rows), one bit per pattern byte, 64 rows per machine
// word ("block"). One text byte advances a block by one column in a dozen
// word operations: Myers, "A fast bit-vector algorithm for approximate string
// matching based on dynamic programming", J. ACM 46(3), 1999, in the
// formulation for global distance and for several words of Hyyrö, "A
// bit-vector algorithm for computing Levenshtein and Damerau edit distances",
// Nordic J. Computing 10, 2003 (advanceBlock below; hin/hout are the
// horizontal differences D[top-1][j] - D[top-1][j-1] entering the block at its
// top and leaving it at its bottom). Only the value at the bottom row of each
// block is kept as a number (blockScore).
//
// Bound t (the caller's largest interesting distance). A cell with D[i][j]
// <= t lies on no optimal path that leaves the band |i - j| <= t, and a cell
// on a path to D[n][m] <= t also has |(n - i) - (m - j)| <= t (Ukkonen,
// "Algorithms for approximate string matching", Information and Control 64,
// 1985). So each column computes only the blocks that meet this band. Rows
// above the first computed block are taken to grow by one per column (hin =
// +1), rows of a block that joins at the bottom are taken as its upper
// neighbour plus one per row. Both assumptions give values at or above the
// true ones (the true differences are at most +1), the recurrence is monotone,
// so every computed value is at least the true one and exactly the true one
// for every cell whose optimal path stays in the band: the result is exact
// whenever it is at most t, and above t otherwise. When every computed cell
// of a column exceeds t, no path can end at or below t and the computation
// stops early. The lower bound per block is its bottom value minus the
// number of its +1 rows (going up from the bottom, each row is one less
// only where its vertical difference is +1), which for unrelated strings
// passes t long before the last column. Time is about m * (2t + 1) / 64
// word steps, memory three words per block and the block's match masks
// (256 words a block, built once per pattern: a column step reads one word
// per block).
//
// A bounded call doubles t from a small start up to its bound until the
// result is at most t, so it costs about m * 4 * min(d, bound) / 64 word steps
// for a distance d, however large the bound, and stays linear in memory.

namespace {

constexpr std::size_t kWord = 64;
constexpr std::size_t kCheckEvery = 8;  // columns between two tests of the lower bound of every row

// One column step of a block. Pv/Mv: vertical differences of the previous
// column on input, of the new column on output. eq: rows whose pattern byte
// equals the text byte. high: the bit of the row whose horizontal difference
// is returned (the block's last row).
inline int advanceBlock(std::uint64_t& pv, std::uint64_t& mv, std::uint64_t eq, int hin, std::uint64_t high) {
  const std::uint64_t hinIsNeg = hin < 0 ? 1 : 0;
  const std::uint64_t xv = eq | mv;
  eq |= hinIsNeg;
  const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
  std::uint64_t ph = mv | ~(xh | pv);
  std::uint64_t mh = pv & xh;
  int hout = 0;
  if (ph & high)
    hout = 1;
  else if (mh & high)
    hout = -1;
  ph <<= 1;
  mh <<= 1;
  mh |= hinIsNeg;
  ph |= hin > 0 ? 1 : 0;
  pv = mh | ~(xv | ph);
  mv = ph & xv;
  return hout;
}

inline std::size_t popcount(std::uint64_t x) { return static_cast<std::size_t>(speedups::popcount64(x)); }

}  // namespace

void LevenshteinPattern::reset(std::string_view pattern) {
  // Clears the masks of the previous pattern from its own copy of the
  // bytes: the caller's bytes need not outlive one use.
  for (std::size_t i = 0; i < maskedCount; ++i) matchMasks[maskedBytes[i]] = 0;
  maskedCount = 0;
  current = pattern;
  if (pattern.size() <= kWord) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const auto c = static_cast<unsigned char>(pattern[i]);
      matchMasks[c] |= std::uint64_t{1} << i;
      maskedBytes[maskedCount++] = c;
    }
    return;
  }
  // Clears the rows of the previous pattern's bytes, or starts a table
  // anew for another block count.
  const std::size_t blocksNow = (pattern.size() + kWord - 1) / kWord;
  const bool table = blocksNow <= kTableBlocks;
  if (!table) {
    blockMasks.clear();
  } else if (blocksNow != blockCount || blockMasks.empty()) {
    blockMasks.assign(256 * blocksNow, 0);
  } else {
    for (const unsigned char c : paddedBytes) std::fill_n(blockMasks.data() + c * blocksNow, blocksNow, 0);
  }
  blockCount = blocksNow;
  paddedBytes.assign(pattern.begin(), pattern.end());
  if (table)
    for (std::size_t i = 0; i < paddedBytes.size(); ++i)
      blockMasks[paddedBytes[i] * blockCount + i / kWord] |= std::uint64_t{1} << (i % kWord);
  paddedBytes.resize(blockCount * kWord, 0);
  blockPv.resize(blockCount);
  blockMv.resize(blockCount);
  blockScore.resize(blockCount);
}

std::size_t LevenshteinPattern::bounded(std::string_view text, std::size_t bound) const {
  const std::size_t n = current.size();
  const std::size_t m = text.size();
  const std::size_t gap = n > m ? n - m : m - n;
  if (gap > bound) return bound + 1;  // the distance is never below the length difference
  if (n == 0 || m == 0) return gap;
  // The distance is never above the longer length, so a larger bound cuts
  // nothing; lowering it keeps bound + (a length) from overflowing below.
  bound = std::min(bound, std::max(n, m));
  if (n <= kWord) return singleWord(text, bound);
  // Widen the band step by step: near-identical long strings then cost a
  // narrow band only, whatever the bound.
  std::size_t band = std::min(bound, std::max<std::size_t>(gap, 2 * kWord));
  for (;;) {
    const std::size_t d = blocks(text, band);
    if (d <= band || band == bound) return d <= band ? d : bound + 1;
    band = band >= bound / 2 ? bound : 2 * band;
  }
}

std::size_t LevenshteinPattern::singleWord(std::string_view text, std::size_t bound) const {
  // One block holding all rows; row 0 is D[0][j] = j, so hin is always +1.
  const std::size_t n = current.size();
  const std::size_t m = text.size();
  const std::uint64_t high = std::uint64_t{1} << (n - 1);
  const std::uint64_t rowsMask = high | (high - 1);
  std::uint64_t pv = ~std::uint64_t{0};
  std::uint64_t mv = 0;
  std::size_t score = n;  // D[n][j]
  for (std::size_t j = 0; j < m; ++j) {
    const std::uint64_t eq = matchMasks[static_cast<unsigned char>(text[j])];
    score += static_cast<std::size_t>(advanceBlock(pv, mv, eq, 1, high));  // a step of -1 wraps to a decrement
    // D[n][m] >= D[n][j+1] - (m - j - 1): each further column lowers it by
    // one at most. And every cell of the column is at least D[n][j+1] less
    // its +1 rows; a path to D[n][m] passes one of them, never falling.
    // The second bound costs a dozen operations, so it is asked every
    // kCheckEvery columns.
    if (score > bound + (m - j - 1)) return bound + 1;
    if (j % kCheckEvery == kCheckEvery - 1 && score > bound + popcount(pv & rowsMask)) return bound + 1;
  }
  return std::min(score, bound + 1);
}

std::size_t LevenshteinPattern::blocks(std::string_view text, std::size_t bound) const {
  const auto n = static_cast<std::int64_t>(current.size());
  const auto m = static_cast<std::int64_t>(text.size());
  const auto t = static_cast<std::int64_t>(std::min<std::size_t>(bound, current.size() + text.size()));
  const auto blocksOf = static_cast<std::int64_t>(blockCount);
  const std::int64_t lastRows = n - (blocksOf - 1) * 64;
  const std::uint64_t lastHigh = std::uint64_t{1} << (lastRows - 1);
  const std::uint64_t lastMask = lastHigh | (lastHigh - 1);
  const std::uint64_t fullHigh = std::uint64_t{1} << 63;
  auto rows = [&](std::int64_t b) { return b == blocksOf - 1 ? lastRows : std::int64_t{64}; };

  // Column 0: D[i][0] = i.
  std::int64_t first = 0;
  std::int64_t last = 0;
  blockPv[0] = ~std::uint64_t{0};
  blockMv[0] = 0;
  blockScore[0] = rows(0);
  for (std::int64_t j = 1; j <= m; ++j) {
    // Rows that can lie on a path to D[n][m] <= t at this column.
    const std::int64_t lo = std::max({std::int64_t{1}, j - t, j + n - m - t});
    const std::int64_t hi = std::min({n, j + t, j + n - m + t});
    const std::int64_t newLast = (hi - 1) / 64;
    while (last < newLast) {
      ++last;
      blockPv[last] = ~std::uint64_t{0};
      blockMv[last] = 0;
      blockScore[last] = blockScore[last - 1] + rows(last);
    }
    first = std::max(first, (lo - 1) / 64);
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(j - 1)]);
    int hin = 1;
    std::int64_t lowest = t + 1;
    if (!blockMasks.empty()) {
      const std::uint64_t* const masks = blockMasks.data() + c * blockCount;
      for (std::int64_t b = first; b <= last; ++b) {
        hin = advanceBlock(blockPv[b], blockMv[b], masks[b], hin, b == blocksOf - 1 ? lastHigh : fullHigh);
        blockScore[b] += hin;
      }
    } else {
      for (std::int64_t b = first; b <= last; ++b) {
        const std::uint64_t eq = speedups::matchMask64(paddedBytes.data() + b * 64, c);
        hin = advanceBlock(blockPv[b], blockMv[b], eq, hin, b == blocksOf - 1 ? lastHigh : fullHigh);
        blockScore[b] += hin;
      }
    }
    if (static_cast<std::size_t>(j) % kCheckEvery == 0) {
      for (std::int64_t b = first; b <= last; ++b) {
        const std::uint64_t rowsOf = b == blocksOf - 1 ? lastMask : ~std::uint64_t{0};
        lowest = std::min(lowest, blockScore[b] - static_cast<std::int64_t>(popcount(blockPv[b] & rowsOf)));
      }
      if (lowest > t) return bound + 1;
    }
  }
  const std::int64_t result = blockScore[blocksOf - 1];
  return result > t ? bound + 1 : static_cast<std::size_t>(result);
}

int levenshteinDistance(std::string_view zeile, std::string_view spalte) {
  std::string_view a = zeile;
  std::string_view b = spalte;
  if (a.size() > b.size()) std::swap(a, b);
  // The distance is at most the longer length, so this bound never cuts.
  return static_cast<int>(LevenshteinPattern(a).bounded(b, b.size()));
}
