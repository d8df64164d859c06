#ifndef MATCHING_NAMETABLE_H
#define MATCHING_NAMETABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// A hash table from byte strings to indices, with open addressing. Keys are
// views: the caller keeps their bytes alive (see ByteStore).
class NameTable {
 public:
  static std::uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

  // The value stored for `key`, or nullptr.
  const std::size_t* find(std::string_view key, std::uint64_t hash) const {
    if (slots.empty()) return nullptr;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const Slot& slot = slots[s];
      if (!slot.used) return nullptr;
      if (slot.hash == hash && slot.key == key) return &slot.value;
    }
  }

  // Stores `value` for `key` unless the key is already there.
  void insert(std::string_view key, std::uint64_t hash, std::size_t value) {
    if (2 * (count + 1) > slots.size()) grow();
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots[s];
      if (!slot.used) {
        slot = Slot{key, hash, value, true};
        ++count;
        return;
      }
      if (slot.hash == hash && slot.key == key) return;
    }
  }

  void reserve(std::size_t keys) {
    while (2 * keys > slots.size()) grow();
  }

 private:
  struct Slot {
    std::string_view key;
    std::uint64_t hash = 0;
    std::size_t value = 0;
    bool used = false;
  };

  void grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    mask = slots.size() - 1;
    count = 0;
    for (const Slot& slot : old)
      if (slot.used) insert(slot.key, slot.hash, slot.value);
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
