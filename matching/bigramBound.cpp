#include "matching/bigramBound.h"

#include <algorithm>

void BigramBound::reset(std::string_view next) {
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const std::uint16_t key = keyAt(name.data() + i);
    if (wide)
      wideCounts[key] = 0;
    else
      counts[key] = 0;
    present[key >> 6] = 0;
  }
  wide = next.size() > kNarrowCounts;
  if (wide && wideCounts.empty()) wideCounts.assign(counts.size(), 0);
  name.assign(next);
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const std::uint16_t key = keyAt(name.data() + i);
    if (wide)
      ++wideCounts[key];
    else
      ++counts[key];
    present[key >> 6] |= std::uint64_t{1} << (key & 63);
  }
}

// The multiset count of kept[0, inName) taken from the name's counts `at`,
// or less than `needed` where the walk stops early. Each one shared moves
// to the front of `kept` (never past where it is read), so that the counts
// are given back after. The walk stops once even the rest all shared
// would not reach `needed`.
template <typename Count>
std::size_t BigramBound::sharedUpTo(Count* at, std::uint16_t* kept, std::size_t inName, std::size_t needed) {
  std::size_t shared = 0;
  for (std::size_t s = 0; s < inName && shared + (inName - s) >= needed; ++s) {
    const std::uint16_t key = kept[s];
    const Count left = at[key];
    const Count hit = left != 0 ? 1 : 0;
    at[key] = static_cast<Count>(left - hit);
    kept[shared] = key;
    shared += hit;
  }
  for (std::size_t s = 0; s < shared; ++s) ++at[kept[s]];
  return shared;
}

bool BigramBound::exceeds(std::string_view text, std::size_t bound) {
  const std::size_t longer = std::max(name.size(), text.size());
  // At least `needed` bigrams are shared when the distance is at most bound.
  if (longer < 2 || longer - 1 <= 2 * bound) return false;
  const std::size_t needed = longer - 1 - 2 * bound;
  if (text.size() < 2 || name.size() < 2) return true;  // nothing shared, and needed >= 1
  // The text's bigrams that the name holds, kept in `taken` (each written
  // where it is, then the count moves on only past one held).
  if (taken.size() < text.size()) taken.resize(text.size());
  std::uint16_t* const kept = taken.data();
  std::size_t inName = 0;  // at least the shared count
  const std::uint64_t* const bits = present.data();
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const std::uint16_t key = keyAt(text.data() + i);
    kept[inName] = key;
    inName += static_cast<std::size_t>(bits[key >> 6] >> (key & 63) & 1);
  }
  if (inName < needed) return true;
  // Those taken from the name's counts, as multisets.
  const std::size_t shared = wide ? sharedUpTo(wideCounts.data(), kept, inName, needed)
                                  : sharedUpTo(counts.data(), kept, inName, needed);
  return shared < needed;
}
