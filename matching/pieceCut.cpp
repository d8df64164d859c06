#include "matching/pieceCut.h"

#include <algorithm>
#include <limits>

namespace {

// The number of positions of the window of piece j (0-based) of a cut into
// `pieces` pieces with bound k, in a reference of the name's length.
std::uint64_t windowWidth(std::size_t j, std::size_t k, std::size_t pieces) {
  return 2 * std::min({j, pieces - 1 - j, k}) + 1;
}

// The position of the rarest gram of a piece (the first of equal counts).
std::size_t rarest(const std::uint32_t* countAt, std::size_t start, std::size_t length, std::size_t g) {
  std::size_t best = start;
  for (std::size_t p = start + 1; p + g <= start + length; ++p)
    if (countAt[p] < countAt[best]) best = p;
  return best;
}

}  // namespace

std::size_t cutGramLength(std::size_t n, std::size_t k, std::size_t twoByteIndexed) {
  const std::size_t pieces = k + 1;
  if (3 * pieces <= n) return 3;
  if (2 * pieces <= n && n + k <= twoByteIndexed) return 2;
  return 0;
}

bool chooseCut(std::size_t n, std::size_t k, std::size_t g, const std::uint32_t* countAt, CutScratch& scratch,
               std::vector<Piece>& cut, std::size_t pieces) {
  cut.clear();
  const std::size_t longest = g + 2;
  if (g * pieces > n || longest * pieces < n) return false;
  // rarestOf[(length - g) * n + start]: the count of the rarest gram of the
  // piece of `length` bytes at `start`.
  std::vector<std::uint64_t>& rarestOf = scratch.rarest;
  rarestOf.resize(3 * n);
  for (std::size_t start = 0; start + g <= n; ++start) {
    std::uint64_t least = countAt[start];
    rarestOf[start] = least;
    for (std::size_t length = g + 1; length <= longest && start + length <= n; ++length) {
      least = std::min<std::uint64_t>(least, countAt[start + length - g]);
      rarestOf[(length - g) * n + start] = least;
    }
  }
  // cover[p]: the least cost of covering the first p bytes with the pieces
  // so far (j of them; row j - 1 in `before`); step[j * (n + 1) + p]: the
  // length of the last of them. Only p in [g * j, longest * j] is reachable,
  // and only p with n - p in [g * (pieces - j), longest * (pieces - j)]
  // leaves room for the other pieces.
  constexpr std::uint64_t kUnreachable = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t>& cover = scratch.cover;
  std::vector<std::uint8_t>& step = scratch.step;
  cover.assign(2 * (n + 1), kUnreachable);
  step.resize((pieces + 1) * (n + 1));
  std::uint64_t* before = cover.data();
  std::uint64_t* now = cover.data() + n + 1;
  before[0] = 0;
  std::size_t setFrom = 0;
  std::size_t setTo = 0;
  for (std::size_t j = 1; j <= pieces; ++j) {
    const std::uint64_t width = windowWidth(j - 1, k, pieces);
    const std::size_t rest = pieces - j;
    const std::size_t from = std::max(g * j, n > longest * rest ? n - longest * rest : 0);
    const std::size_t to = std::min(longest * j, n - g * rest);
    for (std::size_t p = from; p <= to; ++p) {
      std::uint64_t best = kUnreachable;
      std::uint8_t bestLength = 0;
      for (std::size_t length = g; length <= longest && length <= p; ++length) {
        const std::uint64_t prior = before[p - length];
        if (prior == kUnreachable) continue;
        const std::uint64_t total = prior + rarestOf[(length - g) * n + p - length] * width;
        if (total < best) {
          best = total;
          bestLength = static_cast<std::uint8_t>(length);
        }
      }
      now[p] = best;
      step[j * (n + 1) + p] = bestLength;
    }
    // The row of j - 1 pieces becomes the work row: cleared where it was set.
    for (std::size_t p = setFrom; p <= setTo; ++p) before[p] = kUnreachable;
    setFrom = from;
    setTo = to;
    std::swap(before, now);
  }
  if (before[n] == kUnreachable) return false;
  cut.resize(pieces);
  std::size_t end = n;
  for (std::size_t j = pieces; j >= 1; --j) {
    const std::size_t length = step[j * (n + 1) + end];
    end -= length;
    const std::size_t gramStart = rarest(countAt, end, length, g);
    cut[j - 1] = Piece{static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(length),
                       static_cast<std::uint32_t>(gramStart), static_cast<std::uint32_t>(j - 1),
                       countAt[gramStart] * windowWidth(j - 1, k, pieces)};
  }
  return true;
}
