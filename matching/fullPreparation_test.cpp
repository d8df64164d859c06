#include "matching/fullPreparation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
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

// Prepared for given names, the plan of each given name is that of the
// preparation for any name: the same first identical reference, the same
// cut, and the same entries in each piece's stretch. Other names are not
// known until complete(), and then planned alike too.
TEST(FullPreparation, ForGivenNamesPlansThemAsForAnyName) {
  std::mt19937 rng(4);
  std::vector<std::string> list;
  for (int i = 0; i < 600; ++i) {
    list.push_back(randomName(rng, rng() % 30, 5));
  }
  std::vector<std::string> names = {list[3], list[3], list[500], "abcdeabcdeabcde", "", "ab", list[9] + "e"};
  const std::vector<std::string_view> given(names.begin(), names.end());
  const std::vector<std::string> others = {list[10], list[11] + "a", "eeeeeeeeeeeeeeeeeee"};
  const ReferenceList references = referenceListOf(list);
  PreparedReferences anyPrepared(references, 0.2675F);
  const FullPreparation any(anyPrepared);
  PreparedReferences givenPrepared(references, 0.2675F);
  FullPreparation placed(givenPrepared, given, [](std::size_t) -> std::size_t { return 1; });
  const auto expectSamePlan = [&](const std::string& name) {
    const std::uint64_t hash = NameTable::hashOf(name);
    const std::int64_t largest = anyPrepared.largestPassing(name.size());
    const std::size_t k = largest < 1 ? 1 : static_cast<std::size_t>(largest);
    CutWork anyWork, placedWork;
    const NamePlan want = any.plan(name, hash, k, anyWork);
    const NamePlan got = placed.plan(name, hash, k, placedWork);
    EXPECT_EQ(want.firstIdentical, got.firstIdentical) << name;
    EXPECT_EQ(want.firstIdentical, placed.firstIdentical(name, hash)) << name;
    ASSERT_EQ(want.gramLength, got.gramLength) << name;
    if (want.cut == nullptr || largest < 1) return;
    ASSERT_EQ(want.cut->size(), got.cut->size()) << name;
    for (std::size_t c = 0; c < want.cut->size(); ++c) {
      const Piece& piece = (*got.cut)[c];
      EXPECT_EQ((*want.cut)[c].gramStart, piece.gramStart) << name;
      const std::uint32_t id = want.index->idOf(name.data() + piece.gramStart, want.gramLength);
      if (id == GramIndex::kNoGram) continue;
      const GramIndex::Stretch a = want.index->stretch(id, 0, GramIndex::kLongest);
      const GramIndex::Stretch b =
          got.index->stretch(got.index->idOf(name.data() + piece.gramStart, got.gramLength), 0, GramIndex::kLongest);
      EXPECT_EQ(std::vector<std::uint32_t>(a.entries, a.entries + a.count),
                std::vector<std::uint32_t>(b.entries, b.entries + b.count))
          << name;
    }
  };
  for (const std::string& name : names) {
    EXPECT_TRUE(placed.knows(name, NameTable::hashOf(name))) << name;
    expectSamePlan(name);
  }
  for (const std::string& name : others) EXPECT_FALSE(placed.knows(name, NameTable::hashOf(name))) << name;
  placed.complete();
  for (const std::string& name : others) {
    EXPECT_TRUE(placed.knows(name, NameTable::hashOf(name))) << name;
    expectSamePlan(name);
  }
}
