#ifndef MATCHING_PROBETABLE_H
#define MATCHING_PROBETABLE_H

#include <cstddef>
#include <cstdint>
#include <utility>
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
  // Calls visit(slot) for every filled slot.
  template <typename Visit>
  void forEachSlot(Visit&& visit) const {
    for (const Slot& slot : slots)
      if (!Keys::isEmpty(slot)) visit(slot);
  }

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

// Numbers for 32-bit keys (0xffffffff is never one: it marks a free slot),
// each given by the caller when the key is first added, as the gram
// indexes number their grams.
class KeyNumbers {
 public:
  static constexpr std::uint32_t kNone = 0xffffffff;

  // The key's number, or kNone when it was never added.
  std::uint32_t find(std::uint32_t key) const {
    const Slot* slot = table.find(hashOfKey(key), [key](const Slot& s) { return s.key == key; });
    return slot == nullptr ? kNone : slot->number;
  }
  // The key's number, `next` if the key is new; and whether it is.
  std::pair<std::uint32_t, bool> add(std::uint32_t key, std::uint32_t next) {
    const auto added =
        table.insert(hashOfKey(key), [key](const Slot& s) { return s.key == key; }, [&] { return Slot{key, next}; });
    return {added.first->number, added.second};
  }
  void reserve(std::size_t keys) { table.reserve(keys); }

 private:
  struct Slot {
    std::uint32_t key, number;
  };
  struct Keys {
    using Slot = KeyNumbers::Slot;
    static constexpr Slot empty{kNone, 0};
    static bool isEmpty(const Slot& slot) { return slot.key == kNone; }
    static std::uint64_t hashOf(const Slot& slot) { return hashOfKey(slot.key); }
  };
  static std::uint64_t hashOfKey(std::uint32_t key) { return (key * 0x9E3779B97F4A7C15ULL) >> 32; }
  ProbeTable<Keys> table;
};

#endif
