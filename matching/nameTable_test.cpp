#include "matching/nameTable.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The table probes by the hash's low bits: names that differ in one byte
// anywhere (every length from 0 to 40, and a byte past 8 that only the
// overlapping last word reads), and short names of few letters, spread
// over the low 10 bits about evenly, and differ in full.
TEST(NameTable, HashSpreadsOverTheLowBits) {
  std::vector<std::string> names;
  for (std::size_t n = 0; n <= 40; ++n)
    for (std::size_t at = 0; at < n; ++at)
      for (const char c : {'a', 'b', 'e', 'z'}) {
        std::string name(n, 'e');
        name[at] = c;
        if (c != 'e' || at == 0) names.push_back(name);
      }
  for (const char a : std::string("abcdefgh "))
    for (const char b : std::string("abcdefgh "))
      for (const char c : std::string("abcdefgh ")) names.push_back(std::string{a, b, c});
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::unordered_map<std::uint64_t, std::string> byHash;
  std::vector<std::size_t> buckets(1024, 0);
  for (const std::string& name : names) {
    const std::uint64_t hash = NameTable::hashOf(name);
    const auto [at, added] = byHash.emplace(hash, name);
    EXPECT_TRUE(added) << "\"" << name << "\" and \"" << at->second << "\"";
    ++buckets[hash & 1023];
  }
  const std::size_t mean = names.size() / buckets.size();
  for (const std::size_t count : buckets) EXPECT_LE(count, 4 * mean + 8);
}
