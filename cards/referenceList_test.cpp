#include "cards/referenceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The list against the names put in: empty names and repeats kept, bytes
// of every value, in order.
TEST(ReferenceList, GivesBackEachNameAsPutIn) {
  const std::vector<std::string> names = {"Lantern", "", "Stone Bridge", "", std::string("a\0b", 3), "Lantern", "\xff\r"};
  ReferenceList list;
  EXPECT_TRUE(list.empty());
  list.reserve(names.size(), 40);
  for (const std::string& name : names) list.push_back(name);
  EXPECT_FALSE(list.empty());
  ASSERT_EQ(names.size(), list.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], list[i]) << i;
}
