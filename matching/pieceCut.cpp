#include "matching/pieceCut.h"

#include <algorithm>
#include <limits>

namespace {

// The number of positions of the window of piece j (0-based) with bound k.
std::uint64_t windowWidth(std::size_t j, std::size_t k) { return 2 * std::min(j, k - j) + 1; }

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
               std::vector<Piece>& cut) {
  cut.clear();
  const std::size_t pieces = k + 1;
  const std::size_t longest = g + 2;
  // cover[j * (n + 1) + p]: the least cost of covering the first p bytes
  // with j pieces; step: the length of the last of them.
  constexpr std::uint64_t kUnreachable = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t>& cover = scratch.cover;
  std::vector<std::uint8_t>& step = scratch.step;
  cover.assign((pieces + 1) * (n + 1), kUnreachable);
  step.assign((pieces + 1) * (n + 1), 0);
  cover[0] = 0;
  for (std::size_t j = 1; j <= pieces; ++j) {
    const std::uint64_t width = windowWidth(j - 1, k);
    for (std::size_t p = g * j; p <= std::min(n, longest * j); ++p) {
      std::uint64_t best = kUnreachable;
      std::uint8_t bestLength = 0;
      for (std::size_t length = g; length <= longest && length <= p; ++length) {
        const std::uint64_t before = cover[(j - 1) * (n + 1) + p - length];
        if (before == kUnreachable) continue;
        const std::uint64_t total = before + countAt[rarest(countAt, p - length, length, g)] * width;
        if (total < best) {
          best = total;
          bestLength = static_cast<std::uint8_t>(length);
        }
      }
      cover[j * (n + 1) + p] = best;
      step[j * (n + 1) + p] = bestLength;
    }
  }
  if (cover[pieces * (n + 1) + n] == kUnreachable) return false;
  cut.resize(pieces);
  std::size_t end = n;
  for (std::size_t j = pieces; j >= 1; --j) {
    const std::size_t length = step[j * (n + 1) + end];
    end -= length;
    const std::size_t gramStart = rarest(countAt, end, length, g);
    cut[j - 1] = Piece{static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(length),
                       static_cast<std::uint32_t>(gramStart), static_cast<std::uint32_t>(j - 1),
                       countAt[gramStart] * windowWidth(j - 1, k)};
  }
  return true;
}
