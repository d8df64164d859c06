#ifndef MATCHING_GRAMCOUNT_H
#define MATCHING_GRAMCOUNT_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "matching/gramIndex.h"
#include "matching/pieceCut.h"
#include "matching/speedups.h"

// Counts per reference of the grams (a cut's pieces, each looked up by its
// gram) that a gram index holds in their windows: the count filter. Each
// add() raises by one the count of every reference with an entry in the
// window, however many of its entries lie there (a bit per reference
// keeps a second entry from raising it again, and is cleared once the
// add() is done), and notes the references it counts for the first time. atLeast() and clear() go by those where
// they are few, so a query costs what it touches, not the length of the
// list; where a query touched one reference in 16 or more, they read or
// clear the counts whole, which then costs less.
class GramCounts {
 public:
  // Room for references 0..references - 1; all counts 0. A count stops
  // at 255 (a byte: the counts of a query stay in the first-level cache).
  void resize(std::size_t references);
  std::size_t size() const { return counts.size(); }

  // One more for each reference that has an entry of gram `id` in names of
  // `from` to `to` bytes passing `window` (GramIndex::namesInWindow, in
  // `form`).
  void add(speedups::WindowForm form, const GramIndex& index, std::uint32_t id, std::size_t from, std::size_t to,
           const speedups::EntryWindow& window);
  // One more for each reference of refs[0, count) (each below size()),
  // however often it is there, in any order. add() counts its window's
  // names so; another index's window test may hand its own.
  void addNames(const std::uint32_t* refs, std::size_t count);

  // The references counted since clear(), in the order first counted:
  // touched()[0, touchedCount()).
  const std::uint32_t* touched() const { return counted.data(); }
  std::size_t touchedCount() const { return countedSize; }
  std::size_t countOf(std::uint32_t ref) const { return counts[ref]; }
  // The counted references whose count is at least `least` (>= 1), in
  // index order, into `out`.
  void atLeast(std::size_t least, std::vector<std::uint32_t>& out) const;
  // Every count back to 0.
  void clear();

 private:
  bool dense() const;

  std::vector<std::uint8_t> counts;  // by reference: the add() since the last clear() that counted it, up to 255
  std::vector<std::uint64_t> marks;  // a bit per reference, set only within addNames()
  std::vector<std::uint32_t> counted;  // the first countedSize are the references counted
  std::size_t countedSize = 0;
  std::vector<std::uint32_t> listed;  // work space of add()
};

// The window test of speedups.h for a piece's gram window, for the
// references below `upTo`.
speedups::EntryWindow entryWindowOf(const GramWindow& w, std::size_t upTo);

// Counts the pieces of `cut` (a cut of `name` into cut.size() >= k + 1
// pieces, gramLength-byte grams, pieceCut.h) in their windows for bound k,
// over the references below `upTo` of lengths n - k to min(n + k, 255)
// that `index` holds, into `counts` (cleared first). A reference within k
// then has a count of at least cut.size() - k (pieceCut.h says why).
void countPieces(const GramIndex& index, std::string_view name, std::size_t gramLength, const std::vector<Piece>& cut,
                 std::size_t k, std::size_t upTo, speedups::WindowForm form, GramCounts& counts);

#endif
