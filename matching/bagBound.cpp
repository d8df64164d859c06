#include "matching/bagBound.h"

#include <algorithm>
#include <cstddef>

ByteClasses balancedClasses(std::string_view bytes) {
  // The bytes at every step-th place, at most kSampled of them (all of a
  // shorter list), in four tallies, each of every fourth one, then summed:
  // a run of one byte value would otherwise wait on its own last
  // increment.
  constexpr std::size_t kSampled = std::size_t{1} << 17;
  const std::size_t step = bytes.size() / kSampled + 1;
  std::size_t tally[4][256] = {};
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 * step < bytes.size(); i += 4 * step) {
    ++tally[0][at[i]];
    ++tally[1][at[i + step]];
    ++tally[2][at[i + 2 * step]];
    ++tally[3][at[i + 3 * step]];
  }
  for (; i < bytes.size(); i += step) ++tally[0][at[i]];
  std::size_t count[256];
  for (unsigned c = 0; c < 256; ++c) count[c] = tally[0][c] + tally[1][c] + tally[2][c] + tally[3][c];
  unsigned values[256];
  for (unsigned c = 0; c < 256; ++c) values[c] = c;
  std::stable_sort(values, values + 256, [&](unsigned a, unsigned b) { return count[a] > count[b]; });
  std::size_t held[32] = {};
  ByteClasses classes{};
  for (const unsigned c : values) {
    const std::size_t fewest = static_cast<std::size_t>(std::min_element(held, held + 32) - held);
    classes.of[c] = static_cast<std::uint8_t>(fewest);
    held[fewest] += std::max<std::size_t>(count[c], 1);
  }
  return classes;
}

PackedClassCounts packClassCounts(std::string_view name, const ByteClasses& classes) {
  // Two tallies of a byte per class, of alternate bytes (one class's run
  // would otherwise wait on its own last increment), brought down to at
  // most 15 after every kChunk bytes so that neither wraps: only counts up
  // to 15 are kept.
  constexpr std::size_t kChunk = 240;
  std::uint8_t tally[2][32] = {};
  const auto* at = reinterpret_cast<const unsigned char*>(name.data());
  for (std::size_t done = 0; done < name.size(); done += kChunk) {
    const std::size_t end = std::min(name.size(), done + kChunk);
    std::size_t i = done;
    for (; i + 2 <= end; i += 2) {
      ++tally[0][classes.of[at[i]]];
      ++tally[1][classes.of[at[i + 1]]];
    }
    if (i < end) ++tally[0][classes.of[at[i]]];
    if (end < name.size())
      for (std::size_t c = 0; c < 32; ++c) {
        tally[0][c] = std::min<std::uint8_t>(tally[0][c], 15);
        tally[1][c] = std::min<std::uint8_t>(tally[1][c], 15);
      }
  }
  PackedClassCounts packed{};
  for (std::size_t c = 0; c < 16; ++c) {
    const unsigned low = std::min(tally[0][c] + tally[1][c], 15);
    const unsigned high = std::min(tally[0][c + 16] + tally[1][c + 16], 15);
    packed.packed[c] = static_cast<std::uint8_t>(low | high << 4);
  }
  return packed;
}

NameClassCounts nameClassCounts(std::string_view name, const ByteClasses& classes) {
  NameClassCounts counts{};
  for (const char c : name) ++counts.count[classes.of[static_cast<unsigned char>(c)]];
  return counts;
}
