#ifndef MATCHING_NAMETABLE_H
#define MATCHING_NAMETABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

// A hash table from byte strings (shorter than 4 GiB) to indices (below
// 2^32 - 2), with open addressing. Keys are views: the caller keeps their
// bytes alive (see ByteStore).
class NameTable {
 public:
  static std::uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }
  static bool fits(std::string_view key, std::size_t value) {
    return key.size() < kEmpty && value < std::numeric_limits<std::uint32_t>::max() - 1;
  }

  // The value stored for `key`, or nullptr.
  const std::uint32_t* find(std::string_view key, std::uint64_t hash) const {
    if (slots.empty()) return nullptr;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const Slot& slot = slots[s];
      if (slot.size == kEmpty) return nullptr;
      if (slot.size == key.size() && std::equal(key.begin(), key.end(), slot.data)) return &slot.value;
    }
  }

  // Stores `value` for `key` unless the key is already there; see fits().
  void insert(std::string_view key, std::uint64_t hash, std::size_t value) {
    if (2 * (count + 1) > slots.size()) grow();
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots[s];
      if (slot.size == kEmpty) {
        slot = Slot{key.data(), static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(value)};
        ++count;
        return;
      }
      if (slot.size == key.size() && std::equal(key.begin(), key.end(), slot.data)) return;
    }
  }

  void reserve(std::size_t keys) {
    while (2 * keys > slots.size()) grow();
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    const char* data = nullptr;
    std::uint32_t size = kEmpty;
    std::uint32_t value = 0;
  };

  void grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    mask = slots.size() - 1;
    count = 0;
    for (const Slot& slot : old)
      if (slot.size != kEmpty) {
        const std::string_view key(slot.data, slot.size);
        insert(key, hashOf(key), slot.value);
      }
  }

  std::vector<Slot> slots;
  std::size_t mask = 0;
  std::size_t count = 0;
};

// Copies of byte strings at addresses that stay put: filled chunk by chunk.
class ByteStore {
 public:
  std::string_view keep(std::string_view bytes) {
    if (bytes.size() > kChunk - used || chunks.empty()) {
      chunks.emplace_back(new char[std::max(kChunk, bytes.size())]);
      used = 0;
    }
    char* at = chunks.back().get() + used;
    std::copy(bytes.begin(), bytes.end(), at);
    used = bytes.size() > kChunk ? kChunk : used + bytes.size();
    return std::string_view(at, bytes.size());
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  std::vector<std::unique_ptr<char[]>> chunks;
  std::size_t used = 0;
};

#endif
