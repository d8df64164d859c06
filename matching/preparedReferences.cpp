#include "matching/preparedReferences.h"

#include <algorithm>
#include <limits>

PreparedReferences::PreparedReferences(const ReferenceList& referenceList, Tolerance given)
    : references(referenceList), factor(given) {
  for (std::size_t n = 0; n < kBoundsKept; ++n) boundOfLength[n] = factor.largestPassing(n);
  if (references.size() < kFewestIndexed || references.size() >= GramIndex::kMaxNames) return;
  std::size_t arenaSize = 0;
  lengths.assign(references.size(), 0);
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::size_t m = references[i].size();
    if (m > GramIndex::kLongest) {
      longOnes.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    lengths[i] = static_cast<std::uint8_t>(m);
    arenaSize += m;
  }
  if (arenaSize > std::numeric_limits<std::uint32_t>::max() / 2) {
    lengths.clear();
    longOnes.clear();
    return;
  }
  arenaStart.resize(references.size());
  arena.reset(new char[arenaSize + 1]);
  order = GramIndex::orderByLength(lengths.data(), references.size());
  lengthStarts.assign(GramIndex::kLongest + 2, 0);
  for (const std::uint8_t m : lengths) ++lengthStarts[m + 1u];
  for (std::size_t m = 1; m < lengthStarts.size(); ++m) lengthStarts[m] += lengthStarts[m - 1];
  std::uint32_t placed = 0;
  for (const std::uint32_t i : order) {
    arenaStart[i] = placed;
    std::copy_n(references[i].data(), lengths[i], arena.get() + placed);
    placed += lengths[i];
  }
  byteClasses = balancedClasses(std::string_view(arena.get(), arenaSize));
  // Allocated without being cleared: a reference's counts are packed
  // before they are first read.
  classCounts.reset(new PackedClassCounts[references.size()]);  // NOLINT(modernize-make-unique): not cleared
}

void PreparedReferences::packAllCounts() {
  if (allPacked || !indexable()) return;
  if (order.empty()) {
    for (std::size_t i = 0; i < references.size(); ++i) classCounts[i] = packClassCounts(bytesOf(i), byteClasses);
  } else {
    for (const std::uint32_t i : order) classCounts[i] = packClassCounts(bytesOf(i), byteClasses);
  }
  allPacked = true;
}

void PreparedReferences::packCounts(std::size_t ref) {
  if (!allPacked) classCounts[ref] = packClassCounts(bytesOf(ref), byteClasses);
}
