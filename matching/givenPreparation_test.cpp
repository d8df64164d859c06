#include "matching/givenPreparation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "matching/nameTable.h"
#include "tests/support/cutChecks.h"
#include "tests/support/lists.h"
#include "tests/support/randomName.h"

// Given names get a plan (the first identical reference as a plain search
// finds it, a cut of k + 1 consecutive pieces covering the name where the
// index can answer), others none.
TEST(GivenPreparation, PlansTheGivenNamesAlone) {
  std::mt19937 rng(3);
  std::vector<std::string> list;
  for (int i = 0; i < 400; ++i) {
    list.push_back(randomName(rng, rng() % 30, 4));
  }
  std::vector<std::string> names = {list[7], list[7], list[300], "abcabcabcabc", "", "ab"};
  std::vector<std::string_view> given(names.begin(), names.end());
  const ReferenceList references = referenceListOf(list);
  PreparedReferences prepared(references, 0.2675);
  const GivenPreparation preparation(prepared, given);
  for (const std::string& name : names) {
    NamePlan plan;
    ASSERT_TRUE(preparation.plan(name, NameTable::hashOf(name), plan)) << name;
    std::size_t first = 0;
    while (first < list.size() && list[first] != name) ++first;
    EXPECT_EQ(first, plan.firstIdentical) << name;
    if (plan.gramLength != 0)
      expectCutCoversName(plan, static_cast<std::size_t>(prepared.largestPassing(name.size())), name);
  }
  NamePlan plan;
  EXPECT_FALSE(preparation.plan(list[8] + "x", NameTable::hashOf(list[8] + "x"), plan));
}
