#include "matching/bigramBound.h"

#include <algorithm>

void BigramBound::reset(std::string_view next) {
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const std::uint16_t key = keyAt(name.data() + i);
    counts[key] = 0;
    present[key >> 6] = 0;
  }
  held = next.size() <= kLongestName;
  name.assign(held ? next : std::string_view());
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const std::uint16_t key = keyAt(name.data() + i);
    ++counts[key];
    present[key >> 6] |= std::uint64_t{1} << (key & 63);
  }
  if (taken.size() < name.size()) taken.resize(name.size());
}

bool BigramBound::exceeds(std::string_view text, std::size_t bound) {
  if (!held) return false;
  const std::size_t longer = std::max(name.size(), text.size());
  // At least `needed` bigrams are shared when the distance is at most bound.
  if (longer < 2 || longer - 1 <= 2 * bound) return false;
  const std::size_t needed = longer - 1 - 2 * bound;
  if (text.size() < 2 || name.size() < 2) return true;  // nothing shared, and needed >= 1
  std::size_t inName = 0;  // at least the shared count
  const std::uint64_t* const bits = present.data();
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const std::uint16_t key = keyAt(text.data() + i);
    inName += static_cast<std::size_t>(bits[key >> 6] >> (key & 63) & 1);
  }
  if (inName < needed) return true;
  std::size_t shared = 0;
  std::uint16_t* const at = counts.data();
  std::uint16_t* const took = taken.data();
  // Each bigram shared is taken once from the name's counts; at most
  // name.size() - 1 can be, the room of `taken`.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const std::uint16_t key = keyAt(text.data() + i);
    const std::uint16_t left = at[key];
    const std::size_t hit = left != 0 ? 1 : 0;
    at[key] = static_cast<std::uint16_t>(left - hit);
    took[shared] = key;
    shared += hit;
  }
  for (std::size_t s = 0; s < shared; ++s) ++at[took[s]];
  return shared < needed;
}
