#include "matching/gramCount.h"

#include <algorithm>

void GramCounts::resize(std::size_t references) {
  clear();
  counts.assign(references, 0);
  marks.assign(references / 64 + 1, 0);
}

void GramCounts::add(speedups::WindowForm form, const GramIndex& index, std::uint32_t id, std::size_t from,
                     std::size_t to, const speedups::EntryWindow& window) {
  const GramIndex::Stretch stretch = index.stretch(id, from, to);
  if (stretch.count == 0) return;
  if (listed.size() < stretch.count + speedups::kWindowSlack) listed.resize(stretch.count + speedups::kWindowSlack);
  const std::size_t found = index.namesInWindow(form, id, from, to, window, listed.data());
  addNames(listed.data(), found);
}

void GramCounts::addNames(const std::uint32_t* refs, std::size_t count) {
  // Without a branch on the counts (which would mostly be mispredicted):
  // each name is written to the end of `counted`, which keeps it only
  // where its count was 0. A reference counted here gets its bit in
  // `marks`, which keeps a repeat of it (another entry of the reference in
  // the window) from raising its count again; the second pass clears the
  // words of those bits, which hold no others.
  std::size_t size = countedSize;
  if (counted.size() < size + count) counted.resize(std::max(size + count, 2 * counted.size()));
  std::uint32_t* const out = counted.data();
  std::uint8_t* const cells = counts.data();
  std::uint64_t* const words = marks.data();
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t ref = refs[c];
    const std::uint64_t word = words[ref / 64];
    const auto fresh = static_cast<unsigned>((word >> (ref % 64) & 1) ^ 1);
    words[ref / 64] = word | std::uint64_t{1} << (ref % 64);
    const unsigned before = cells[ref];
    cells[ref] = static_cast<std::uint8_t>(before + (fresh & static_cast<unsigned>(before != 255)));
    out[size] = ref;
    size += static_cast<std::size_t>(before == 0);
  }
  for (std::size_t c = 0; c < count; ++c) words[refs[c] / 64] = 0;
  countedSize = size;
}

// Where a query has counted one reference in 16 or more, the counts are
// read and cleared whole, eight a word, in index order (no sort); else by
// the references counted.
bool GramCounts::dense() const { return countedSize * 16 >= counts.size(); }

void GramCounts::atLeast(std::size_t least, std::vector<std::uint32_t>& out) const {
  out.clear();
  if (!dense()) {
    for (std::size_t c = 0; c < countedSize; ++c)
      if (counts[counted[c]] >= least) out.push_back(counted[c]);
    std::sort(out.begin(), out.end());
    return;
  }
  // Sixteen counts a step.
  const std::size_t size = counts.size();
  std::size_t r = 0;
  for (; least <= 255 && r + 16 <= size; r += 16)
    for (unsigned mask = speedups::bytesAtLeast16(counts.data() + r, static_cast<unsigned>(least)); mask != 0;
         mask &= mask - 1)
      out.push_back(static_cast<std::uint32_t>(r + static_cast<std::size_t>(speedups::lowestSetBit(mask))));
  for (; r < size; ++r)
    if (counts[r] >= least) out.push_back(static_cast<std::uint32_t>(r));
}

void GramCounts::clear() {
  if (dense())
    std::fill(counts.begin(), counts.end(), 0);
  else
    for (std::size_t c = 0; c < countedSize; ++c) counts[counted[c]] = 0;
  countedSize = 0;
}

speedups::EntryWindow entryWindowOf(const GramWindow& w, std::size_t upTo) {
  return speedups::EntryWindow{static_cast<std::uint32_t>(upTo << 8), static_cast<std::uint32_t>(w.positionLow),
                               static_cast<std::uint32_t>(w.positionHigh - w.positionLow),
                               static_cast<std::uint32_t>(w.fromEndLow),
                               static_cast<std::uint32_t>(w.fromEndHigh - w.fromEndLow)};
}

void countPieces(const GramIndex& index, std::string_view name, std::size_t gramLength, const std::vector<Piece>& cut,
                 std::size_t k, std::size_t upTo, speedups::WindowForm form, GramCounts& counts) {
  counts.clear();
  const std::size_t n = name.size();
  const std::size_t shortest = n > k ? n - k : 0;
  const std::size_t longest = std::min(n + k, GramIndex::kLongest);
  // The pieces' directory rows, then their stretches, are asked for ahead,
  // a chunk of pieces at a time (a cut has at most 128).
  constexpr std::size_t kChunk = 128;
  std::uint32_t ids[kChunk];
  GramIndex::Stretch stretches[kChunk];
  for (std::size_t from = 0; from < cut.size(); from += kChunk) {
    const std::size_t to = std::min(cut.size(), from + kChunk);
    for (std::size_t c = from; c < to; ++c) {
      ids[c - from] = index.idOf(name.data() + cut[c].gramStart, gramLength);
      if (ids[c - from] != GramIndex::kNoGram) index.prefetchDirectory(ids[c - from], shortest, longest);
    }
    for (std::size_t c = from; c < to; ++c) {
      if (ids[c - from] == GramIndex::kNoGram) continue;
      stretches[c - from] = index.stretch(ids[c - from], shortest, longest);
      speedups::prefetch(stretches[c - from].entries);
    }
    for (std::size_t c = from; c < to; ++c) {
      if (ids[c - from] == GramIndex::kNoGram) continue;
      const GramWindow w = gramWindow(cut[c], n, k, cut.size());
      if (!w.empty()) counts.add(form, index, ids[c - from], shortest, longest, entryWindowOf(w, upTo));
    }
  }
}
