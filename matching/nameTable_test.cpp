#include "matching/nameTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Names of all bytes, the empty one and prefixes of others among them,
// against std::unordered_map; the first value stored for a name stays.
TEST(NameTable, SameAsAMap) {
  std::mt19937 rng(11);
  std::vector<std::string> names = {"", "a", "ab", std::string("a\0b", 3), std::string("a\0c", 3)};
  for (int i = 0; i < 2000; ++i) {
    std::string name(rng() % 12, '\0');
    for (char& c : name) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 'a' + rng() % 3);
    names.push_back(name);
  }
  NameTable table;
  std::unordered_map<std::string, std::uint32_t> plain;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    table.insert(names[i], NameTable::hashOf(names[i]), i);
    plain.emplace(names[i], i);
  }
  for (const std::string& name : names) {
    const std::uint32_t* value = table.find(name, NameTable::hashOf(name));
    ASSERT_NE(nullptr, value) << name;
    EXPECT_EQ(plain[name], *value);
  }
  std::size_t keys = 0;
  table.forEachKey([&](std::string_view key) {
    ++keys;
    EXPECT_EQ(1U, plain.count(std::string(key)));
  });
  EXPECT_EQ(plain.size(), keys);
  EXPECT_EQ(nullptr, table.find("abcabcabcabcabc!", NameTable::hashOf("abcabcabcabcabc!")));
  EXPECT_TRUE(NameTable::fits("x", 0xfffffffe));
  EXPECT_FALSE(NameTable::fits("x", 0xffffffff));
}
