#ifndef MATCHING_LONGGRAMINDEX_H
#define MATCHING_LONGGRAMINDEX_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "cards/referenceList.h"
#include "matching/gramCount.h"
#include "matching/pieceCut.h"
#include "matching/probeTable.h"

// The gram index for long names: every 3-byte gram of the references of
// shortest() to longest() bytes (longest() at most kLongest), where the
// gram index of gramIndex.h, with a byte for each position, holds only
// references of up to 255 bytes. An entry is the reference's index (32
// bits) with the gram's position from the start and from the end of the
// reference (16 bits each); a gram's entries are ordered by position,
// then the reference's length, then its index, so that a piece's window
// reads only the entries of the positions it allows (on long names a
// third or less of the gram's entries). It is built only when a name asks
// for it (firstMatch.cpp), so a run without long names pays nothing for
// it.
class LongGramIndex {
 public:
  static constexpr std::uint32_t kNoGram = 0xffffffff;
  static constexpr std::size_t kLongest = 65535;  // positions fit 16 bits

  struct Entry {
    std::uint32_t ref;
    std::uint16_t position, fromEnd;  // fromEnd = length - position
  };
  // The window test of a piece (gramWindow(), pieceCut.h) in references
  // of some lengths: an entry passes where ref < below, position in
  // [positionLow, positionLow + positionWidth], fromEnd in [fromEndLow,
  // fromEndLow + fromEndWidth] and the length position + fromEnd in
  // [lengthLow, lengthLow + lengthWidth].
  struct Window {
    std::uint32_t below, positionLow, positionWidth, fromEndLow, fromEndWidth, lengthLow, lengthWidth;
  };
  struct Stretch {
    const Entry* entries;
    std::size_t count;
  };

  // Builds the index over the references of `list` of `shortest` to
  // `longest` bytes (at most kLongest). Returns false, leaving the index
  // empty, where the entries would not fit 32-bit offsets.
  bool build(const ReferenceList& list, std::size_t shortest, std::size_t longest);
  bool built() const { return isBuilt; }
  std::size_t shortest() const { return shortestHeld; }
  std::size_t longest() const { return longestHeld; }

  // The id of the 3-byte gram at `bytes`, or kNoGram when no reference
  // holds it.
  std::uint32_t idOf(const char* bytes) const;
  // The number of entries of a gram.
  std::uint32_t total(std::uint32_t id) const { return starts[id + 1] - starts[id]; }
  // The entries of gram `id` at positions `low` to `high`.
  Stretch stretch(std::uint32_t id, std::size_t low, std::size_t high) const;
  // The references of the entries of `within` (the stretch of the
  // window's positions, positionLow to positionLow + positionWidth) that
  // pass the rest of `window`, in stretch order (a reference as often as
  // its entries pass), into `out`, which must have room for within.count;
  // returns how many passed.
  static std::size_t refsInWindow(const Stretch& within, const Window& window, std::uint32_t* out);

 private:

  KeyNumbers ids;  // gram ids by key
  std::vector<std::uint32_t> starts;  // entries of gram id: [starts[id], starts[id + 1])
  std::unique_ptr<Entry[]> entries;
  std::size_t shortestHeld = 0, longestHeld = 0;
  bool isBuilt = false;
};

// The window of a piece's gram for the references below `upTo` of `from`
// to `to` bytes.
LongGramIndex::Window longWindowOf(const GramWindow& w, std::size_t upTo, std::size_t from, std::size_t to);

// Work space of countLongPieces, kept between calls: the passing
// references of a piece.
struct LongCountWork {
  std::vector<std::uint32_t> listed;
};

// The cut of `name` (n bytes, bound k) for the count filter over `index`:
// k + hits pieces of 3 to 5 bytes where the name holds that many (each
// gram's count its total in the index), else k + 1. Returns the number of
// pieces a reference within k holds in their windows (cut.size() - k), or
// 0 where there is no cut.
std::size_t chooseLongCut(const LongGramIndex& index, std::string_view name, std::size_t k, std::size_t hits,
                          CutScratch& scratch, std::vector<std::uint32_t>& countAt, std::vector<Piece>& cut);

// Counts the pieces of `cut` (a cut of `name` into cut.size() >= k + 1
// pieces, 3-byte grams) in their windows for bound k, over the references
// below `upTo` of `from` to `to` bytes that `index` holds, into `counts`
// (cleared first; room for every reference of the list), each piece once
// for a reference however many of its entries pass (a reference's entries
// of one gram lie apart in a stretch ordered by position; GramCounts
// counts names in any order once). A reference within k
// of those lengths then counts at least cut.size() - k (pieceCut.h says
// why).
void countLongPieces(const LongGramIndex& index, std::string_view name, const std::vector<Piece>& cut, std::size_t k,
                     std::size_t from, std::size_t to, std::size_t upTo, GramCounts& counts, LongCountWork& work);

#endif
