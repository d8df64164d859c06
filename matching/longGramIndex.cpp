#include "matching/longGramIndex.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "matching/gramIndex.h"

bool LongGramIndex::build(const ReferenceList& list, std::size_t shortest, std::size_t longest) {
  *this = LongGramIndex();
  longest = std::min(longest, kLongest);
  shortest = std::max<std::size_t>(shortest, 3);
  // The references held, by length, then index.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> held;  // length, index
  std::size_t entryCount = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::size_t m = list[i].size();
    if (m < shortest || m > longest) continue;
    held.emplace_back(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(i));
    entryCount += m - 2;
  }
  if (entryCount > std::numeric_limits<std::uint32_t>::max() / 2) return false;
  std::sort(held.begin(), held.end());
  // Ids and totals, then the places of the entries.
  std::vector<std::uint32_t> totals;
  for (const auto& [m, i] : held) {
    const char* const bytes = list[i].data();
    for (std::size_t q = 0; q + 3 <= m; ++q) {
      const std::uint32_t key = GramIndex::keyOf(bytes + q, 3);
      const auto added = ids.add(key, static_cast<std::uint32_t>(totals.size()));
      if (added.second) totals.push_back(0);
      ++totals[added.first];
    }
  }
  starts.assign(totals.size() + 1, 0);
  for (std::size_t id = 0; id < totals.size(); ++id) starts[id + 1] = starts[id] + totals[id];
  std::vector<std::uint32_t>& next = totals;
  std::copy(starts.begin(), starts.end() - 1, next.begin());
  // NOLINTNEXTLINE(modernize-make-unique): every entry is written below, none cleared first
  entries.reset(new Entry[entryCount]);
  // Position by position, each over the references long enough for it
  // (the last ones of `held`) by length, then index: each gram's entries
  // are placed in that order.
  std::vector<const char*> bytesOf(held.size());
  for (std::size_t h = 0; h < held.size(); ++h) bytesOf[h] = list[held[h].second].data();
  std::size_t first = 0;
  for (std::size_t q = 0; first < held.size(); ++q) {
    while (first < held.size() && held[first].first < q + 3) ++first;
    for (std::size_t h = first; h < held.size(); ++h) {
      const std::uint32_t m = held[h].first;
      const std::uint32_t id = idOf(bytesOf[h] + q);
      entries[next[id]++] = Entry{held[h].second, static_cast<std::uint16_t>(q), static_cast<std::uint16_t>(m - q)};
    }
  }
  shortestHeld = shortest;
  longestHeld = longest;
  isBuilt = true;
  return true;
}

static_assert(KeyNumbers::kNone == LongGramIndex::kNoGram, "a key never added has no gram");

std::uint32_t LongGramIndex::idOf(const char* bytes) const {
  const std::uint32_t key = GramIndex::keyOf(bytes, 3);
  return ids.find(key);
}

LongGramIndex::Stretch LongGramIndex::stretch(std::uint32_t id, std::size_t low, std::size_t high) const {
  const Entry* const first = entries.get() + starts[id];
  const Entry* const last = entries.get() + starts[id + 1];
  const Entry* const begin = std::partition_point(first, last, [low](const Entry& e) { return e.position < low; });
  const Entry* const end = std::partition_point(begin, last, [high](const Entry& e) { return e.position <= high; });
  return Stretch{begin, static_cast<std::size_t>(end - begin)};
}

std::size_t LongGramIndex::refsInWindow(const Stretch& within, const Window& window, std::uint32_t* out) {
  std::size_t passed = 0;
  for (std::size_t c = 0; c < within.count; ++c) {
    const Entry& e = within.entries[c];
    const std::uint32_t length = std::uint32_t{e.position} + e.fromEnd;
    const bool pass = (static_cast<unsigned>(e.ref < window.below) &
                       static_cast<unsigned>(std::uint32_t{e.fromEnd} - window.fromEndLow <= window.fromEndWidth) &
                       static_cast<unsigned>(length - window.lengthLow <= window.lengthWidth)) != 0;
    out[passed] = e.ref;
    passed += static_cast<std::size_t>(pass);
  }
  return passed;
}

LongGramIndex::Window longWindowOf(const GramWindow& w, std::size_t upTo, std::size_t from, std::size_t to) {
  return LongGramIndex::Window{static_cast<std::uint32_t>(upTo),
                               static_cast<std::uint32_t>(w.positionLow),
                               static_cast<std::uint32_t>(w.positionHigh - w.positionLow),
                               static_cast<std::uint32_t>(w.fromEndLow),
                               static_cast<std::uint32_t>(w.fromEndHigh - w.fromEndLow),
                               static_cast<std::uint32_t>(from),
                               static_cast<std::uint32_t>(to - from)};
}

std::size_t chooseLongCut(const LongGramIndex& index, std::string_view name, std::size_t k, std::size_t hits,
                          CutScratch& scratch, std::vector<std::uint32_t>& countAt, std::vector<Piece>& cut) {
  constexpr std::size_t g = 3;
  const std::size_t n = name.size();
  if (g * (k + 1) > n) return 0;
  countAt.resize(n);
  for (std::size_t p = 0; p + g <= n; ++p) {
    const std::uint32_t id = index.idOf(name.data() + p);
    countAt[p] = id == LongGramIndex::kNoGram ? 0 : index.total(id);
  }
  if (hits > 1 && g * (k + hits) <= n && chooseCut(n, k, g, countAt.data(), scratch, cut, k + hits)) return hits;
  return chooseCut(n, k, g, countAt.data(), scratch, cut) ? 1 : 0;
}

void countLongPieces(const LongGramIndex& index, std::string_view name, const std::vector<Piece>& cut, std::size_t k,
                     std::size_t from, std::size_t to, std::size_t upTo, GramCounts& counts, LongCountWork& work) {
  counts.clear();
  if (from > to) return;
  const std::size_t n = name.size();
  for (const Piece& piece : cut) {
    const std::uint32_t id = index.idOf(name.data() + piece.gramStart);
    if (id == LongGramIndex::kNoGram) continue;
    const GramWindow w = gramWindow(piece, n, k, cut.size());
    if (w.empty()) continue;
    const LongGramIndex::Stretch stretch =
        index.stretch(id, static_cast<std::size_t>(w.positionLow), static_cast<std::size_t>(w.positionHigh));
    if (work.listed.size() < stretch.count) work.listed.resize(stretch.count);
    std::uint32_t* const listed = work.listed.data();
    counts.addNames(listed, LongGramIndex::refsInWindow(stretch, longWindowOf(w, upTo, from, to), listed));
  }
}
