#ifndef MATCHING_FIRSTINDEXTABLE_H
#define MATCHING_FIRSTINDEXTABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "cards/referenceList.h"
#include "matching/nameTable.h"
#include "matching/probeTable.h"

// The first index of each distinct name of a list, 8 bytes a slot: the index
// and 32 bits of the hash; the names themselves are read from the list,
// which the caller keeps alive and unchanged.
class FirstIndexTable {
 public:
  explicit FirstIndexTable(const ReferenceList& nameList) : names(nameList) {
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
  const ReferenceList& names;
  ProbeTable<Keys> table;
};

#endif
