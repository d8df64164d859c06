#ifndef MATCHING_NAMETABLE_H
#define MATCHING_NAMETABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "matching/probeTable.h"

// A hash table from byte strings (shorter than 4 GiB) to 32-bit values
// (indices below 2^32 - 1, so that the largest value can stand for none). Keys are views: the caller keeps their bytes alive (see
// ByteStore).
class NameTable {
 public:
  // A hash of the key's bytes, eight at a time (the last word overlapping
  // the one before it, a short key read in two overlapping halves or by
  // its first, middle and last bytes), each word mixed in by a multiply,
  // the length too; every bit of the result depends on every byte, the
  // low ones (the table's) included.
  static std::uint64_t hashOf(std::string_view key) {
    const char* at = key.data();
    const std::size_t n = key.size();
    std::uint64_t h = (n + 1) * kMix;
    if (n >= 8) {
      std::size_t done = 0;
      for (; done + 8 <= n; done += 8) h = mixIn(h, wordAt(at + done));
      if (done < n) h = mixIn(h, wordAt(at + n - 8));
    } else if (n >= 4) {
      h = mixIn(h, halfAt(at) | std::uint64_t{halfAt(at + n - 4)} << 32);
    } else if (n > 0) {
      const auto byte = [at](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
      h = mixIn(h, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
    }
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ h >> 29;
  }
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
  static constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
  static std::uint64_t wordAt(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  static std::uint32_t halfAt(const char* at) {
    std::uint32_t half = 0;
    std::memcpy(&half, at, sizeof half);
    return half;
  }
  static std::uint64_t mixIn(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * kMix;
    return h ^ h >> 32;
  }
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
