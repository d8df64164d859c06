#include "matching/nearestName.h"

#include <algorithm>

#include "matching/bagBound.h"
#include "matching/fullPreparation.h"
#include "matching/gramIndex.h"
#include "matching/pieceCut.h"
#include "matching/speedups.h"

// How the nearest reference within a bound B is found.
//
// The answer is the reference at the smallest distance d <= B, the first in
// list order among those at d. Every step either proves a reference further
// than the best distance found so far (or than B while none is found), or
// measures it with that as the bound, so that the bound shrinks as nearer
// references turn up. A reference is dropped only when proved further than
// the answer (or, being later in the list than an answer at the same
// distance, proved no nearer), so the answer is the one a full scan gives.
//
// 1. Identical reference: distance 0, the first identical one (the full
//    preparation's table of first indices) is the answer.
// 2. Pigeonhole filter, where the name has a cut of B + 1 pieces (names of
//    at least 3(B + 1) bytes with n + B <= 255, firstMatch.cpp step 4):
//    every reference within B holds a piece of the cut inside its window.
//    The candidates of all pieces are marked in a bitmap over the
//    references and then taken in list order, 64 at a time: the bag bound
//    (bagBound.h) with the bound so far drops those it proves further, and
//    the others are measured by the bounded bit-parallel distance
//    (levenshtein.h) with the bound so far. The first at a new smallest
//    distance becomes the answer and the bound becomes one less than it.
// 3. Length order, where there is no cut (as for most names once B is
//    about twice the tolerance, when the pieces would be shorter than a
//    gram): the distance is never below the difference of the lengths, so
//    the references are taken by length, the name's own first, then one
//    byte shorter and longer, and so on while that difference is within
//    the bound so far. The references of one length lie together in the
//    prepared order, in list order; they go through the bag bound and the
//    bounded distance 64 at a time. Here an answer can be found before an
//    earlier reference at the same distance, so the bound for a reference
//    before the answer is its distance, for one after it one less.
// 4. Lists that are not prepared for the index (fewer than 64 references),
//    names with n + B > 255 (a reference of more than 255 bytes may then be
//    within B) and bounds of n or more (an empty reference is within them)
//    go through the references in list order with the length filter and
//    the bounded distance, the bound shrinking as in step 2.

namespace {

constexpr std::size_t kBatch = 64;  // candidates per bag-bound batch

std::size_t lengthGap(std::size_t n, std::size_t m) { return n > m ? n - m : m - n; }

// The distances from a pattern of 1 to 64 bytes (masks[c]: bit i set where
// byte i of the pattern is c; `high` the bit of its last byte, its length
// n) to four texts at once, each exact when at most bound[l], else above
// it. The one-word bit-parallel column step of levenshtein.cpp (Myers,
// Hyyro), run for the four texts side by side so that their steps overlap in
// the processor; a text that has ended keeps its column.
void fourDistances(const std::uint64_t* masks, std::size_t n, const std::string_view* texts, std::size_t* distances) {
  const std::uint64_t high = std::uint64_t{1} << ((n - 1) % 64);  // n is 1 to 64
  std::uint64_t pv[4] = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
  std::uint64_t mv[4] = {0, 0, 0, 0};
  std::size_t score[4] = {n, n, n, n};
  std::size_t longest = 0;
  for (int l = 0; l < 4; ++l) longest = std::max(longest, texts[l].size());
  for (std::size_t j = 0; j < longest; ++j) {
    for (int l = 0; l < 4; ++l) {
      const std::uint64_t active = j < texts[l].size() ? ~std::uint64_t{0} : 0;
      const std::uint64_t eq = masks[static_cast<unsigned char>(texts[l].data()[j < texts[l].size() ? j : 0])];
      const std::uint64_t xv = eq | mv[l];
      const std::uint64_t xh = (((eq & pv[l]) + pv[l]) ^ pv[l]) | eq;
      std::uint64_t ph = mv[l] | ~(xh | pv[l]);
      std::uint64_t mh = pv[l] & xh;
      const std::uint64_t up = (ph & high) != 0 ? 1 : 0;
      const std::uint64_t down = (mh & high) != 0 ? 1 : 0;
      score[l] += static_cast<std::size_t>((up - down) & active);  // up - down of -1 wraps to a decrement
      ph = ph << 1 | 1;
      mh <<= 1;
      pv[l] = (active & (mh | ~(xv | ph))) | (~active & pv[l]);
      mv[l] = (active & (ph & xv)) | (~active & mv[l]);
    }
  }
  for (int l = 0; l < 4; ++l) distances[l] = score[l];
}

}  // namespace

std::int64_t suggestionBound(const Tolerance& tolerance, std::size_t n) { return tolerance.largestPassing(2 * n); }

NearestNameSearch::NearestNameSearch(const PreparedReferences& prepared, const FullPreparation& fullPreparation,
                                     speedups::WindowForm form)
    : references(prepared), full(fullPreparation), windowForm(form) {
  marked.assign(references.list().size() / 64 + 1, 0);
}

void NearestNameSearch::layOutCounts() {
  if (!orderedCounts.empty() || !references.allCountsPacked()) return;
  const IndexedNames laidOut = references.names();
  orderedCounts.resize(laidOut.ordered);
  for (std::size_t at = 0; at < laidOut.ordered; ++at) orderedCounts[at] = references.counts()[laidOut.order[at]];
}

NearestName NearestNameSearch::find(std::string_view query, std::uint64_t hash, std::int64_t bound, std::size_t from) {
  const std::size_t size = references.list().size();
  if (bound < 0 || from >= size) return NearestName{};
  const std::size_t identical = full.firstIdentical(query, hash);  // step 1
  if (identical < size && identical >= from) return NearestName{identical, 0};
  if (bound == 0) return NearestName{};
  const auto b = static_cast<std::size_t>(bound);
  const std::size_t n = query.size();
  name = query;
  pattern.reset(query);
  for (const std::uint8_t c : maskedBytes) masks[c] = 0;
  maskedBytes.clear();
  if (n <= 64) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<std::uint8_t>(query[i]);
      masks[c] |= std::uint64_t{1} << i;
      maskedBytes.push_back(c);
    }
  }
  if (!references.indexable() || !references.allCountsPacked() || n + b > GramIndex::kLongest || b >= n)
    return scanInOrder(b, from);  // step 4
  ownCounts = nameClassCounts(query, references.classes());
  const NamePlan plan = full.plan(query, hash, b, cutWork);
  if (plan.gramLength != 0) return searchIndex(b, from, plan);  // step 2
  layOutCounts();
  return scanByLength(b, from);  // step 3
}

// Step 4.
NearestName NearestNameSearch::scanInOrder(std::size_t bound, std::size_t from) {
  const ReferenceList& list = references.list();
  const std::size_t n = name.size();
  NearestName best;
  for (std::size_t i = from; i < list.size(); ++i) {
    if (lengthGap(n, list[i].size()) > bound) continue;
    const std::size_t d = pattern.bounded(list[i], bound);
    if (d > bound) continue;
    best = NearestName{i, d};
    if (d == 0) break;
    bound = d - 1;
  }
  return best;
}

// Step 2: marks the candidates of one piece at or after `from` (the window
// of firstMatch.cpp step 4b, with bound B).
void NearestNameSearch::markPiece(const GramIndex& index, const Piece& piece, std::uint32_t gram, std::size_t bound,
                                  std::size_t from) {
  const std::size_t n = name.size();
  const GramIndex::Stretch stretch = index.stretch(gram, n - bound, std::min(n + bound, GramIndex::kLongest));
  if (listed.size() < stretch.count + speedups::kWindowSlack) listed.resize(stretch.count + speedups::kWindowSlack);
  const auto p = static_cast<std::int64_t>(piece.start);
  const auto i = static_cast<std::int64_t>(piece.index);
  const auto off = static_cast<std::int64_t>(piece.gramStart - piece.start);
  const auto rest = static_cast<std::int64_t>(bound) - i;
  const std::int64_t positionLow = std::max<std::int64_t>(p - i + off, 0);
  const std::int64_t positionHigh = p + i + off;
  const std::int64_t fromEndLow = std::max<std::int64_t>(static_cast<std::int64_t>(n) - p - off - rest, 0);
  const std::int64_t fromEndHigh = static_cast<std::int64_t>(n) - p - off + rest;
  if (positionHigh < positionLow || fromEndHigh < fromEndLow) return;
  const speedups::EntryWindow window{
      static_cast<std::uint32_t>(references.list().size() << 8), static_cast<std::uint32_t>(positionLow),
      static_cast<std::uint32_t>(positionHigh - positionLow), static_cast<std::uint32_t>(fromEndLow),
      static_cast<std::uint32_t>(fromEndHigh - fromEndLow)};
  const std::size_t count =
      speedups::namesInWindow(windowForm, stretch.entries, stretch.fromEnd, stretch.count, window, listed.data());
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t ref = listed[c];
    if (ref < from) continue;
    std::uint64_t& word = marked[ref / 64];
    if (word == 0) markedWords.push_back(ref / 64);
    word |= std::uint64_t{1} << (ref % 64);
  }
}

// Steps 2 and 3 for one batch of candidates, in list order within the
// batch: measures those the bag bound leaves, each with the bound it needs
// (while nothing is found B; then the best distance for a reference before
// the answer, one less for one after it), and keeps the nearest in `best`.
void NearestNameSearch::measureBatch(const std::uint32_t* refs, std::size_t count, std::size_t bound,
                                     NearestName& best) {
  const bool found = best.reference != NearestName::none;
  const std::size_t widest = found ? best.distance : bound;
  const std::uint64_t survivors =
      bagBoundSurvivors(refs, count, references.lengthData(), references.counts(), name.size(), ownCounts, widest);
  for (std::uint64_t left = survivors; left != 0; left &= left - 1) {
    const std::uint32_t ref = refs[speedups::lowestSetBit(left)];
    const bool hasFound = best.reference != NearestName::none;
    // Before the answer a tie wins, after it only a nearer one.
    if (hasFound && best.distance == 0) return;
    const std::size_t allowed = !hasFound ? bound : ref < best.reference ? best.distance : best.distance - 1;
    const std::size_t d = pattern.bounded(references.bytesOf(ref), allowed);
    if (d > allowed) continue;
    best = NearestName{ref, d};
  }
}

// Step 2.
NearestName NearestNameSearch::searchIndex(std::size_t bound, std::size_t from, const NamePlan& plan) {
  for (const Piece& piece : *plan.cut) {
    const std::uint32_t gram = plan.index->idOf(name.data() + piece.gramStart, plan.gramLength);
    if (gram != GramIndex::kNoGram) markPiece(*plan.index, piece, gram, bound, from);
  }
  std::sort(markedWords.begin(), markedWords.end());
  NearestName best;
  std::uint32_t batch[kBatch];
  std::size_t size = 0;
  for (const std::uint32_t w : markedWords) {
    for (std::uint64_t bits = marked[w]; bits != 0; bits &= bits - 1) {
      batch[size++] =
          static_cast<std::uint32_t>(std::size_t{w} * 64 + static_cast<std::size_t>(speedups::lowestSetBit(bits)));
      if (size == kBatch) {
        measureBatch(batch, size, bound, best);
        size = 0;
      }
    }
    marked[w] = 0;
  }
  if (size != 0) measureBatch(batch, size, bound, best);
  markedWords.clear();
  return best;
}

// Step 3.
NearestName NearestNameSearch::scanByLength(std::size_t bound, std::size_t from) {
  const IndexedNames laidOut = references.names();
  const std::size_t n = name.size();
  NearestName best;
  // The bound a reference is measured with, or nothing to measure (-1).
  const auto allowedFor = [&](std::uint32_t ref) -> std::int64_t {
    if (best.reference == NearestName::none) return static_cast<std::int64_t>(bound);
    return static_cast<std::int64_t>(best.distance) - (ref < best.reference ? 0 : 1);
  };
  const auto take = [&](std::uint32_t ref, std::size_t d) {
    const std::int64_t allowed = allowedFor(ref);
    if (allowed >= 0 && d <= static_cast<std::size_t>(allowed)) best = NearestName{ref, d};
  };
  std::uint32_t waiting[4];
  std::string_view texts[4];
  std::size_t waitingCount = 0;
  const auto measureWaiting = [&]() {
    if (waitingCount == 4) {
      std::size_t d[4];
      fourDistances(masks.data(), n, texts, d);
      for (std::size_t l = 0; l < 4; ++l) take(waiting[l], d[l]);
    } else {
      for (std::size_t l = 0; l < waitingCount; ++l) {
        const std::int64_t allowed = allowedFor(waiting[l]);
        if (allowed >= 0) take(waiting[l], pattern.bounded(texts[l], static_cast<std::size_t>(allowed)));
      }
    }
    waitingCount = 0;
  };
  const auto scanLength = [&](std::size_t m) {
    const std::size_t longer = n > m ? n : m;
    for (std::uint32_t at = laidOut.lengthStarts[m]; at < laidOut.lengthStarts[m + 1]; ++at) {
      const std::int64_t widest = best.reference == NearestName::none ? static_cast<std::int64_t>(bound)
                                                                      : static_cast<std::int64_t>(best.distance);
      if (widest < 0) break;
      if (static_cast<std::int64_t>(longer - sharedBytes(ownCounts, orderedCounts[at])) > widest) continue;
      const std::uint32_t ref = laidOut.order[at];
      if (ref < from) continue;
      waiting[waitingCount] = ref;
      texts[waitingCount] = references.bytesOf(ref);
      if (++waitingCount == 4 || n > 64) measureWaiting();
    }
    measureWaiting();
  };
  for (std::size_t gap = 0;; ++gap) {
    const std::size_t within = best.reference == NearestName::none ? bound : best.distance;
    if (gap > within) break;
    if (gap < n) scanLength(n - gap);  // n - gap >= 1: an empty reference is n away, above the bound
    if (gap != 0 && n + gap <= GramIndex::kLongest) scanLength(n + gap);
  }
  return best;
}
