#ifndef TESTS_SUPPORT_NAMEARENA_H
#define TESTS_SUPPORT_NAMEARENA_H

#include <cstdint>
#include <string>
#include <vector>

#include "matching/gramIndex.h"

// Names laid out for a gram index as IndexedNames takes them: one arena in
// list order, a start and a length per name; a name too long for the index
// gets length 0 and is left out. Or, with `byLength`, as the finder lays
// them out: the arena in order of length, then index, with that order and
// where each length starts in it (IndexedNames::lengthStarts). The index
// reads either.
struct NameArena {
  explicit NameArena(const std::vector<std::string>& names, bool byLength = false) {
    for (const std::string& name : names)
      length.push_back(name.size() <= GramIndex::kLongest ? static_cast<std::uint8_t>(name.size()) : 0);
    start.resize(names.size());
    if (byLength) {
      order = GramIndex::orderByLength(length.data(), length.size());
      lengthStarts.assign(GramIndex::kLongest + 2, 0);
      for (const std::uint8_t m : length) ++lengthStarts[m + 1u];
      for (std::size_t m = 1; m < lengthStarts.size(); ++m) lengthStarts[m] += lengthStarts[m - 1];
    } else {
      for (std::uint32_t i = 0; i < names.size(); ++i) order.push_back(i);
    }
    for (const std::uint32_t i : order) {
      start[i] = static_cast<std::uint32_t>(bytes.size());
      bytes.append(names[i], 0, length[i]);
    }
    if (!byLength) order.clear();
  }
  IndexedNames view() const {
    return IndexedNames{bytes.data(), start.data(), length.data(), start.size(),
                        order.empty() ? nullptr : order.data(), order.size(),
                        lengthStarts.empty() ? nullptr : lengthStarts.data()};
  }
  std::string bytes;
  std::vector<std::uint32_t> start;
  std::vector<std::uint8_t> length;
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> lengthStarts;
};

#endif
