#ifndef MATCHING_NAMETABLE_H
#define MATCHING_NAMETABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one hash table of the engine: open addressing with linear probing over
// slots of a type given by `Keys`, which says what an empty slot is and what
// a slot's hash is (for growing):
//   using Slot = ...;  static constexpr Slot empty;
//   static bool isEmpty(const Slot&);  static std::uint64_t hashOf(const Slot&);
// The table stays at most half full. Lookups take the key's hash and a
// predicate that tells whether a slot holds the key.
template <typename Keys>
class ProbeTable {
 public:
  using Slot = typename Keys::Slot;

  template <typename Matches>
  const Slot* find(std::uint64_t hash, Matches&& matches) const {
    if (slots.empty()) return nullptr;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      const Slot& slot = slots[s];
      if (Keys::isEmpty(slot)) return nullptr;
      if (matches(slot)) return &slot;
    }
  }

  // The slot that holds the key, or, when none does, the empty slot where
  // it goes, then filled by `make()`. Returns the slot and whether it is new.
  template <typename Matches, typename Make>
  std::pair<Slot*, bool> insert(std::uint64_t hash, Matches&& matches, Make&& make) {
    if (2 * (count + 1) > slots.size()) grow(slots.empty() ? 64 : 2 * slots.size());
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = slots[s];
      if (Keys::isEmpty(slot)) {
        slot = make();
        ++count;
        return {&slot, true};
      }
      if (matches(slot)) return {&slot, false};
    }
  }

  void reserve(std::size_t keys) {
    std::size_t size = slots.empty() ? 64 : slots.size();
    while (2 * keys > size) size *= 2;
    if (size > slots.size()) grow(size);
  }

  std::size_t size() const { return count; }

 private:
  void grow(std::size_t size) {
    std::vector<Slot> old(size, Keys::empty);
    old.swap(slots);
    mask = slots.size() - 1;
    for (const Slot& slot : old) {
      if (Keys::isEmpty(slot)) continue;
      std::size_t s = Keys::hashOf(slot) & mask;
      while (!Keys::isEmpty(slots[s])) s = (s + 1) & mask;
      slots[s] = slot;
    }
  }

  std::vector<Slot> slots;
  std::size_t mask = 0;
  std::size_t count = 0;
};

// A hash table from byte strings (shorter than 4 GiB) to indices (below
// 2^32 - 2). Keys are views: the caller keeps their bytes alive (see
// ByteStore).
class NameTable {
 public:
  static std::uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }
  static bool fits(std::string_view key, std::size_t value) {
    return key.size() < kEmpty && value < std::numeric_limits<std::uint32_t>::max() - 1;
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

  void reserve(std::size_t keys) { table.reserve(keys); }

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

// The first index of each distinct name of a list, 8 bytes a slot: the index
// and 32 bits of the hash; the names themselves are read from the list,
// which the caller keeps alive and unchanged.
class FirstIndexTable {
 public:
  explicit FirstIndexTable(const std::vector<std::string>& nameList) : names(nameList) {
    table.reserve(names.size());
    const std::size_t count = std::min<std::size_t>(names.size(), kEmpty);  // later ones only lose the shortcut
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view name = names[i];
      const auto hash = static_cast<std::uint32_t>(NameTable::hashOf(name));
      // Keeps the first of equal names.
      table.insert(
          hash, [&](const Slot& s) { return s.hash == hash && names[s.index] == name; },
          [&] {
            return Slot{static_cast<std::uint32_t>(i), hash};
          });
    }
  }

  // The index of the first name equal to `key` (whose NameTable::hashOf is
  // `hash`), or the list's size.
  std::size_t find(std::string_view key, std::uint64_t hash) const {
    const auto low = static_cast<std::uint32_t>(hash);
    const Slot* slot = table.find(low, [&](const Slot& s) { return s.hash == low && names[s.index] == key; });
    return slot == nullptr ? names.size() : slot->index;
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::uint32_t index, hash;
  };
  struct Keys {
    using Slot = FirstIndexTable::Slot;
    static constexpr Slot empty{kEmpty, 0};
    static bool isEmpty(const Slot& slot) { return slot.index == kEmpty; }
    static std::uint64_t hashOf(const Slot& slot) { return slot.hash; }
  };
  const std::vector<std::string>& names;
  ProbeTable<Keys> table;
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
