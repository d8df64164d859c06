#include "matching/gramCount.h"

#include <algorithm>

void GramCounts::resize(std::size_t references) {
  clear();
  counts.assign(references, 0);
}

void GramCounts::add(speedups::WindowForm form, const GramIndex::Stretch& stretch,
                     const speedups::EntryWindow& window) {
  if (stretch.count == 0) return;
  if (listed.size() < stretch.count + speedups::kWindowSlack) listed.resize(stretch.count + speedups::kWindowSlack);
  const std::size_t found =
      speedups::namesInWindow(form, stretch.entries, stretch.fromEnd, stretch.count, window, listed.data());
  // Without a branch on the counts (which would mostly be mispredicted):
  // each name is written to the end of `counted`, which keeps it only
  // where its count was 0; a repeat of the name before adds nothing.
  std::size_t size = countedSize;
  if (counted.size() < size + found) counted.resize(std::max(size + found, 2 * counted.size()));
  std::uint32_t* const out = counted.data();
  std::uint32_t last = GramIndex::kNoGram;  // no reference has this index
  for (std::size_t c = 0; c < found; ++c) {
    const std::uint32_t ref = listed[c];
    const auto fresh = static_cast<std::uint16_t>(ref != last);
    last = ref;
    const std::uint16_t before = counts[ref];
    counts[ref] = static_cast<std::uint16_t>(before + fresh);
    out[size] = ref;
    size += static_cast<std::size_t>(fresh & static_cast<std::uint16_t>(before == 0));
  }
  countedSize = size;
}

void GramCounts::atLeast(std::size_t least, std::vector<std::uint32_t>& out) const {
  out.clear();
  for (std::size_t c = 0; c < countedSize; ++c)
    if (counts[counted[c]] >= least) out.push_back(counted[c]);
  std::sort(out.begin(), out.end());
}

void GramCounts::clear() {
  for (std::size_t c = 0; c < countedSize; ++c) counts[counted[c]] = 0;
  countedSize = 0;
}

void countPieces(const GramIndex& index, std::string_view name, std::size_t gramLength, const std::vector<Piece>& cut,
                 std::size_t k, std::size_t upTo, speedups::WindowForm form, GramCounts& counts) {
  counts.clear();
  const std::size_t n = name.size();
  const std::size_t shortest = n > k ? n - k : 0;
  const std::size_t longest = std::min(n + k, GramIndex::kLongest);
  for (const Piece& piece : cut) {
    const std::uint32_t id = index.idOf(name.data() + piece.gramStart, gramLength);
    if (id == GramIndex::kNoGram) continue;
    const GramWindow w = gramWindow(piece, n, k, cut.size());
    if (w.empty()) continue;
    const speedups::EntryWindow window{
        static_cast<std::uint32_t>(upTo << 8), static_cast<std::uint32_t>(w.positionLow),
        static_cast<std::uint32_t>(w.positionHigh - w.positionLow), static_cast<std::uint32_t>(w.fromEndLow),
        static_cast<std::uint32_t>(w.fromEndHigh - w.fromEndLow)};
    counts.add(form, index.stretch(id, shortest, longest), window);
  }
}
