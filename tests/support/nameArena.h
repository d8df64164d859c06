#ifndef TESTS_SUPPORT_NAMEARENA_H
#define TESTS_SUPPORT_NAMEARENA_H

#include <cstdint>
#include <string>
#include <vector>

#include "matching/gramIndex.h"

// Names laid out for a gram index as IndexedNames takes them: one arena in
// list order (the finder's own is in order of length, then index; the index
// reads either), a start and a length per name; a name too long for the
// index gets length 0 and is left out.
struct NameArena {
  explicit NameArena(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      start.push_back(static_cast<std::uint32_t>(bytes.size()));
      const bool indexed = name.size() <= GramIndex::kLongest;
      length.push_back(indexed ? static_cast<std::uint8_t>(name.size()) : 0);
      if (indexed) bytes += name;
    }
  }
  IndexedNames view() const { return IndexedNames{bytes.data(), start.data(), length.data(), start.size()}; }
  std::string bytes;
  std::vector<std::uint32_t> start;
  std::vector<std::uint8_t> length;
};

#endif
