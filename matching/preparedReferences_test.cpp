#include "matching/preparedReferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/lists.h"

// The laid-out list against the list itself: each reference's bytes and
// length (0 past 255 bytes), its class counts once packed, and the bounds;
// a list too short for an index is not laid out.
TEST(PreparedReferences, HoldsEachReferenceAsTheListHasIt) {
  std::mt19937 rng(5);
  std::vector<std::string> list;
  for (int i = 0; i < 300; ++i)
    list.emplace_back(i % 50 == 0 ? 256 + rng() % 10 : rng() % 30, static_cast<char>('a' + i % 26));
  const ReferenceList references = referenceListOf(list);
  PreparedReferences prepared(references, 0.2675F);
  ASSERT_TRUE(prepared.indexable());
  prepared.packAllCounts();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bool kept = list[i].size() <= GramIndex::kLongest;
    EXPECT_EQ(kept ? list[i].size() : 0, prepared.lengthData()[i]) << i;
    if (kept) {
      EXPECT_EQ(list[i], prepared.bytesOf(i)) << i;
    }
    const PackedClassCounts packed = packClassCounts(prepared.bytesOf(i), prepared.classes());
    EXPECT_EQ(0, std::memcmp(packed.packed, prepared.counts()[i].packed, sizeof packed.packed)) << i;
  }
  for (std::size_t n = 0; n < 400; n += 7)
    EXPECT_EQ(Tolerance(0.2675F).largestPassing(n), prepared.largestPassing(n)) << n;
  const std::vector<std::string> few(PreparedReferences::kFewestIndexed - 1, "Lantern");
  const ReferenceList fewReferences = referenceListOf(few);
  EXPECT_FALSE(PreparedReferences(fewReferences, 0.2675F).indexable());
}
