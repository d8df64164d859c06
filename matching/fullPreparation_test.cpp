#include "matching/fullPreparation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "matching/nameTable.h"
#include "tests/support/cutChecks.h"
#include "tests/support/lists.h"
#include "tests/support/randomName.h"

// For names of every length: the first identical reference as a plain
// search finds it, and a cut of k + 1 consecutive pieces covering the name
// wherever the index can answer; every reference's class counts packed.
TEST(FullPreparation, PlansAsAPlainSearchWould) {
  std::mt19937 rng(9);
  std::vector<std::string> list;
  for (int i = 0; i < 400; ++i) {
    list.push_back(randomName(rng, rng() % 40, 4));
  }
  const ReferenceList references = referenceListOf(list);
  PreparedReferences prepared(references, 0.2675F);
  const FullPreparation full(prepared);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const PackedClassCounts packed = packClassCounts(list[i], prepared.classes());
    ASSERT_EQ(0, std::memcmp(packed.packed, prepared.counts()[i].packed, sizeof packed.packed)) << i;
  }
  CutWork work;
  for (int q = 0; q < 300; ++q) {
    const std::string name = q % 2 == 0 ? list[rng() % list.size()] : std::string(rng() % 60, 'b');
    std::size_t first = 0;
    while (first < list.size() && list[first] != name) ++first;
    const auto k = static_cast<std::size_t>(std::max<std::int64_t>(prepared.largestPassing(name.size()), 0));
    const NamePlan plan = full.plan(name, NameTable::hashOf(name), k == 0 ? 1 : k, work);
    EXPECT_EQ(first, plan.firstIdentical) << name;
    EXPECT_EQ(first, full.firstIdentical(name, NameTable::hashOf(name))) << name;
    if (plan.gramLength != 0) expectCutCoversName(plan, k, name);
  }
}
