#include "matching/bagBound.h"

#include <algorithm>
#include <cstddef>

ByteClasses balancedClasses(std::string_view bytes) {
  std::size_t count[256] = {};
  for (const char c : bytes) ++count[static_cast<unsigned char>(c)];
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
  unsigned count[32] = {};
  for (const char c : name) ++count[classes.of[static_cast<unsigned char>(c)]];
  PackedClassCounts packed{};
  for (std::size_t c = 0; c < 16; ++c)
    packed.packed[c] = static_cast<std::uint8_t>(std::min(count[c], 15U) | std::min(count[c + 16], 15U) << 4);
  return packed;
}

NameClassCounts nameClassCounts(std::string_view name, const ByteClasses& classes) {
  NameClassCounts counts{};
  for (const char c : name) ++counts.count[classes.of[static_cast<unsigned char>(c)]];
  return counts;
}
