#include "matching/firstIndexTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "matching/nameTable.h"
#include "tests/support/lists.h"
#include "tests/support/randomName.h"

// The first index of each name in a list full of repeats, and the list's
// size for names it does not hold.
TEST(FirstIndexTable, FirstOfEachNameAsAScanFindsIt) {
  std::mt19937 rng(7);
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back(randomName(rng, rng() % 5, 3));
  }
  const ReferenceList list = referenceListOf(names);
  const FirstIndexTable table(list);
  for (int i = 0; i < 400; ++i) {
    const std::string name = randomName(rng, rng() % 7, 3);
    std::size_t first = 0;
    while (first < names.size() && names[first] != name) ++first;
    EXPECT_EQ(first, table.find(name, NameTable::hashOf(name))) << name;
  }
  const ReferenceList none;
  EXPECT_EQ(0U, FirstIndexTable(none).find("a", NameTable::hashOf("a")));
}
