#include "matching/bagBound.h"

#include <algorithm>

PackedClassCounts packClassCounts(std::string_view name) {
  unsigned count[32] = {};
  for (const char c : name) ++count[static_cast<unsigned char>(c) & 31];
  PackedClassCounts packed{};
  for (std::size_t c = 0; c < 16; ++c)
    packed.packed[c] = static_cast<std::uint8_t>(std::min(count[c], 15U) | std::min(count[c + 16], 15U) << 4);
  return packed;
}

NameClassCounts nameClassCounts(std::string_view name) {
  NameClassCounts counts{};
  for (const char c : name) ++counts.count[static_cast<unsigned char>(c) & 31];
  return counts;
}
