#include "matching/probeTable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace {

// Slots of a key and a value; the hash is the key's low bits, so that keys
// collide and probe past each other.
struct Pairs {
  struct Slot {
    std::uint32_t key, value;
  };
  static constexpr Slot empty{0, 0};
  static bool isEmpty(const Slot& slot) { return slot.key == 0; }
  static std::uint64_t hashOf(const Slot& slot) { return slot.key % 97; }
};

}  // namespace

// Inserts and lookups against std::unordered_map, through several growths.
TEST(ProbeTable, SameAsAMapThroughGrowth) {
  std::mt19937 rng(3);
  ProbeTable<Pairs> table;
  std::unordered_map<std::uint32_t, std::uint32_t> plain;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    const std::uint32_t key = 1 + rng() % 3000;
    const auto added = table.insert(
        key % 97, [key](const Pairs::Slot& s) { return s.key == key; },
        [&] {
          return Pairs::Slot{key, i};
        });
    EXPECT_EQ(plain.emplace(key, i).second, added.second);
    EXPECT_EQ(plain[key], added.first->value);
  }
  EXPECT_EQ(plain.size(), table.size());
  for (std::uint32_t key = 1; key <= 3100; ++key) {
    const Pairs::Slot* slot = table.find(key % 97, [key](const Pairs::Slot& s) { return s.key == key; });
    const auto known = plain.find(key);
    ASSERT_EQ(known != plain.end(), slot != nullptr) << key;
    if (slot != nullptr) {
      EXPECT_EQ(known->second, slot->value);
    }
  }
  ProbeTable<Pairs> none;
  EXPECT_EQ(nullptr, none.find(1, [](const Pairs::Slot&) { return true; }));
}
