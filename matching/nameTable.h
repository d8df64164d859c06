#ifndef MATCHING_NAMETABLE_H
#define MATCHING_NAMETABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

#include "matching/probeTable.h"

// A hash table from byte strings (shorter than 4 GiB) to 32-bit values
// (indices below 2^32 - 1, so that the largest value can stand for none). Keys are views: the caller keeps their bytes alive (see
// ByteStore).
class NameTable {
 public:
  static std::uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }
  static bool fits(std::string_view key, std::size_t value) {
    return key.size() < kEmpty && value < std::numeric_limits<std::uint32_t>::max();
  }

  // The value stored for `key`, or nullptr.
  const std::uint32_t* find(std::string_view key, std::uint64_t hash) const {
    const Slot* slot = table.find(hash, [&](const Slot& s) { return s.holds(key); });
    return slot == nullptr ? nullptr : &slot->value;
  }

  // Stores `value` for `key` unless the key is already there; see fits().
  void insert(std::string_view key, std::uint64_t hash, std::size_t value) {
    table.insert(
        hash, [&](const Slot& s) { return s.holds(key); },
        [&] {
          return Slot{key.data(), static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(value)};
        });
  }

  // Calls visit(key) for every key, in no particular order.
  template <typename Visit>
  void forEachKey(Visit&& visit) const {
    table.forEachSlot([&](const Slot& slot) { visit(std::string_view(slot.data, slot.size)); });
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    const char* data;
    std::uint32_t size;
    std::uint32_t value;
    bool holds(std::string_view key) const { return size == key.size() && std::equal(key.begin(), key.end(), data); }
  };
  struct Keys {
    using Slot = NameTable::Slot;
    static constexpr Slot empty{nullptr, kEmpty, 0};
    static bool isEmpty(const Slot& slot) { return slot.size == kEmpty; }
    static std::uint64_t hashOf(const Slot& slot) { return NameTable::hashOf(std::string_view(slot.data, slot.size)); }
  };
  ProbeTable<Keys> table;
};

#endif
