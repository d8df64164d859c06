#ifndef MATCHING_GRAMINDEX_H
#define MATCHING_GRAMINDEX_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "matching/nameTable.h"
#include "matching/speedups.h"

// The names a gram index is built over: name i is the `length[i]` bytes at
// bytes + start[i]; a length of 0 leaves the name out.
struct IndexedNames {
  const char* bytes;
  const std::uint32_t* start;
  const std::uint8_t* length;
  std::size_t count;
};

// Every 3-byte substring ("gram") of every name, and every 2-byte one of
// names of at most kShortLength bytes, with where it occurs. Each distinct
// gram has a dense id; its entries (name index << 8 | position) are ordered
// by the name's length, then by name index, and a directory row per gram
// gives where each length starts, so that the entries of one gram in names
// of one length m below an index limit are one stretch read from its start.
class GramIndex {
 public:
  static constexpr std::uint32_t kNoGram = 0xffffffff;
  static constexpr std::size_t kLongest = 255;  // positions and lengths fit a byte
  static constexpr std::size_t kShortLength = 10;
  static constexpr std::size_t kMaxNames = std::size_t{1} << 24;  // name indices fit 24 bits

  // Builds the index over `names` (fewer than kMaxNames, none longer than
  // kLongest bytes). Returns false, leaving the index empty, when the entries
  // would not fit 32-bit offsets.
  bool build(const IndexedNames& names);
  bool empty() const { return grams.empty(); }

  // The id of the gram of `g` (2 or 3) bytes at `bytes`, or kNoGram when no
  // name holds it.
  std::uint32_t idOf(const char* bytes, std::size_t g) const;
  // The number of entries of a gram (its occurrences in all names).
  std::uint32_t total(std::uint32_t id) const { return grams[id].total; }

  static std::uint32_t nameOf(std::uint32_t entry) { return entry >> 8; }
  static std::uint32_t positionOf(std::uint32_t entry) { return entry & 0xff; }

  // Calls visit(entry) for each entry of gram `id` in names of `m` bytes
  // whose index is below `limit`, in index order.
  template <typename Visit>
  void readBelow(std::uint32_t id, std::size_t m, std::size_t limit, Visit&& visit) const {
    const GramInfo& gram = grams[id];
    if (m < gram.shortest || m > gram.longest) return;
    const std::uint32_t* row = directory.get() + gram.row - gram.shortest;
    const auto end = static_cast<std::uint32_t>(limit << 8);
    const std::uint32_t stop = row[m + 1];
    for (std::uint32_t e = row[m]; e < stop; ++e) {
      const std::uint32_t entry = entries[e];
      if (entry >= end) break;
      visit(entry);
    }
  }

  // Asks ahead for the directory cells of gram `id` for names of `from` to
  // `to` bytes, which prefetch() then reads.
  void prefetchDirectory(std::uint32_t id, std::size_t from, std::size_t to) const;
  // Asks ahead for the entries of gram `id` in names of `from` to `to` bytes
  // (one stretch).
  void prefetch(std::uint32_t id, std::size_t from, std::size_t to) const;

 private:
  struct GramInfo {
    std::uint32_t row;    // directory[row + (m - shortest)]: first entry of length m
    std::uint32_t total;  // entries of the gram
    std::uint8_t shortest, longest;
  };
  struct GramKeys {
    struct Slot {
      std::uint32_t key, id;
    };
    static constexpr Slot empty{kNoGram, 0};
    static bool isEmpty(const Slot& slot) { return slot.key == kNoGram; }
    static std::uint64_t hashOf(const Slot& slot) { return hashOfKey(slot.key); }
  };
  static std::uint64_t hashOfKey(std::uint32_t key) { return (key * 0x9E3779B97F4A7C15ULL) >> 32; }
  std::uint32_t idOfKey(std::uint32_t key) const;
  std::uint32_t addKey(std::uint32_t key);

  ProbeTable<GramKeys> ids;
  std::vector<GramInfo> grams;
  // Both are written in full by build(), so they are allocated without
  // being cleared first (each page is touched once).
  std::unique_ptr<std::uint32_t[]> directory;
  std::unique_ptr<std::uint32_t[]> entries;
};

#endif
