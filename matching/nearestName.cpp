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
//    references and then taken in list order, 64 at a time, through the
//    bag bound (bagBound.h) with the bound so far; those it leaves go on to
//    step 5. A bound too small for a cut of its own (B + 1 pieces of at
//    most 5 bytes must cover the name, as for a repaired card's name)
//    takes the cut of the least larger bound K that has one, about n / 5:
//    every reference within B is within K, so it holds a piece of that cut
//    inside the piece's window for K, and its length is within B of n.
// 3. Length order, where there is no cut (as for most names once B is
//    about twice the tolerance: pieces of B + 1 would be shorter than a
//    gram). The distance is never below the difference of the lengths, so
//    the references are taken by length, the name's own first, then one
//    byte shorter and longer, and so on while that difference is within
//    the bound so far. The references of one length lie together in the
//    prepared order, in list order, with their class counts laid out in
//    that order; 64 at a time go through the bag bound, without a branch
//    per reference (speedups::cappedMinimaAtLeast, two to eight a step in
//    its AVX2 form), and those it leaves go on to step 5. With the AVX2
//    window form (in AVX-512 where the processor has it), a name of at
//    most 32 bytes takes the LCS bound of step 5 over byte classes in
//    place of the bag bound: the bytes of a common subsequence have the
//    same classes in the same order, so the LCS of the two class strings
//    is at least that of the bytes, and any map of bytes to classes keeps
//    it a lower bound on the distance. The classes (64 of them, shared
//    out by the references' bytes; modulo 32 for a name of more than 16
//    bytes, modulo 16 without AVX-512) of the references of each length lie in blocks of 64, byte j
//    of the 64 side by side, and 64 go through at once
//    (speedups::classCommonAtLeast, shortClassCommonAtLeast).
// 5. Measuring, in the order the references come, kLanes at a time:
//    first the LCS bound, then the bounded bit-parallel distance
//    (levenshtein.h). Every byte of the name that an alignment of d edits
//    keeps is in a common subsequence, so d >= max(n, m) - LCS; for names
//    of at most 64 bytes the LCS of kLanes references (fewer at the end of
//    a length or of the candidates: the lanes left empty are not read) is
//    found side by side in a few word operations a byte
//    (speedups::commonLengths, in vector lanes in its AVX2 form), and at
//    twice the tolerance it drops most of what the bag bound leaves (those
//    share bytes, but not in order). Each is measured with the bound it needs when its turn comes:
//    B while nothing is found; then the best distance for a reference
//    before the answer in the list (where a tie wins: in length order an
//    answer can come before an earlier one at the same distance), one less
//    for one after it.
// 4. Lists that are not prepared for the index (fewer than 64 references),
//    names with n + B > 255 (a reference of more than 255 bytes may then be
//    within B) and bounds of n or more (an empty reference is within them)
//    go through the references in list order with the length filter and
//    the bounded distance, the bound one less than the best found.

namespace {

constexpr std::size_t kBatch = 64;  // candidates per bag-bound batch

std::size_t lengthGap(std::size_t n, std::size_t m) { return n > m ? n - m : m - n; }

constexpr std::size_t kLanes = NearestNameSearch::kLanes;
static_assert(kLanes == speedups::kCommonLanes);

}  // namespace

std::int64_t suggestionBound(const Tolerance& tolerance, std::size_t n) { return tolerance.largestPassing(2 * n); }

NearestNameSearch::NearestNameSearch(const PreparedReferences& prepared, const FullPreparation& fullPreparation,
                                     speedups::WindowForm form)
    : references(prepared),
      full(fullPreparation),
      windowForm(form),
      classLanes(form == speedups::WindowForm::avx2) {
  marked.assign(references.list().size() / 64 + 1, 0);
}

void NearestNameSearch::layOutCounts() {
  if (!orderedCounts.empty() || !references.allCountsPacked()) return;
  const IndexedNames laidOut = references.names();
  orderedCounts.resize(laidOut.ordered);
  for (std::size_t at = 0; at < laidOut.ordered; ++at) orderedCounts[at] = references.counts()[laidOut.order[at]];
  if (!classLanes) return;
  // 64 classes shared out as the bag bound's 32 are (bagBound.h): byte
  // values by falling count among these references, each to the class that
  // holds the fewest bytes so far, so that a list of at most 64 byte values
  // gives each its own class.
  std::size_t tally[256] = {};
  for (std::size_t m = 1; m <= kClassLongest; ++m) {
    const std::uint32_t first = laidOut.lengthStarts[m];
    const std::size_t count = laidOut.lengthStarts[m + 1] - first;
    if (count == 0) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(laidOut.bytes + laidOut.start[laidOut.order[first]]);
    for (std::size_t i = 0; i < count * m; ++i) ++tally[bytes[i]];
  }
  unsigned values[256];
  for (unsigned c = 0; c < 256; ++c) values[c] = c;
  std::stable_sort(values, values + 256, [&](unsigned a, unsigned b) { return tally[a] > tally[b]; });
  std::size_t held[64] = {};
  for (const unsigned c : values) {
    const auto fewest = static_cast<std::size_t>(std::min_element(held, held + 64) - held);
    classOf[c] = static_cast<std::uint8_t>(fewest);
    held[fewest] += std::max<std::size_t>(tally[c], 1);
  }
  classRowsAt.assign(kClassLongest + 2, 0);
  for (std::size_t m = 1; m <= kClassLongest; ++m) {
    const std::size_t count = laidOut.lengthStarts[m + 1] - laidOut.lengthStarts[m];
    classRowsAt[m + 1] = classRowsAt[m] + (count + speedups::kClassLanes - 1) / speedups::kClassLanes *
                                              speedups::kClassLanes * m;
  }
  classRows.assign(classRowsAt[kClassLongest + 1], 0);
  for (std::size_t m = 1; m <= kClassLongest; ++m) {
    const std::uint32_t first = laidOut.lengthStarts[m];
    const std::size_t count = laidOut.lengthStarts[m + 1] - first;
    if (count == 0) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(laidOut.bytes + laidOut.start[laidOut.order[first]]);
    for (std::size_t k = 0; k < count; ++k) {
      std::uint8_t* block = classRows.data() + classRowsAt[m] + k / speedups::kClassLanes * speedups::kClassLanes * m;
      for (std::size_t j = 0; j < m; ++j)
        block[speedups::kClassLanes * j + k % speedups::kClassLanes] = classOf[bytes[k * m + j]];
    }
  }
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
  // Step 2, with a wider cut where B + 1 pieces of 5 bytes do not cover the
  // name (the cut for B would not be found).
  const std::size_t cutBound = std::max(b, (n + 4) / 5 - 1);
  if (n + cutBound <= GramIndex::kLongest) {
    const NamePlan plan = full.plan(query, hash, cutBound, cutWork);
    if (plan.gramLength != 0) return searchIndex(b, cutBound, from, plan);
  }
  layOutCounts();
  if (classLanes && n <= 16) {
    std::fill(shortMasks, shortMasks + 64, 0);
    for (std::size_t i = 0; i < n; ++i)
      shortMasks[classOf[static_cast<std::uint8_t>(query[i])]] |= static_cast<std::uint16_t>(1U << i);
  } else if (classLanes && n <= 32) {
    std::fill(classMasks, classMasks + 32, 0);
    for (std::size_t i = 0; i < n; ++i) classMasks[classOf[static_cast<std::uint8_t>(query[i])] % 32] |= std::uint32_t{1} << i;
  }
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

// Step 2: marks the candidates of one piece at or after `from`: lengths
// within `bound`, the window of firstMatch.cpp step 4b for `cutBound`.
void NearestNameSearch::markPiece(const GramIndex& index, const Piece& piece, std::uint32_t gram, std::size_t bound,
                                  std::size_t cutBound, std::size_t from) {
  const std::size_t n = name.size();
  const std::size_t longest = std::min(n + bound, GramIndex::kLongest);
  const GramIndex::Stretch stretch = index.stretch(gram, n - bound, longest);
  if (listed.size() < stretch.count + speedups::kWindowSlack) listed.resize(stretch.count + speedups::kWindowSlack);
  const GramWindow w = gramWindow(piece, n, cutBound);
  if (w.empty()) return;
  const speedups::EntryWindow window{
      static_cast<std::uint32_t>(references.list().size() << 8), static_cast<std::uint32_t>(w.positionLow),
      static_cast<std::uint32_t>(w.positionHigh - w.positionLow), static_cast<std::uint32_t>(w.fromEndLow),
      static_cast<std::uint32_t>(w.fromEndHigh - w.fromEndLow)};
  const std::size_t count =
      index.namesInWindow(windowForm, gram, n - bound, longest, window, listed.data());
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t ref = listed[c];
    if (ref < from) continue;
    std::uint64_t& word = marked[ref / 64];
    if (word == 0) markedWords.push_back(ref / 64);
    word |= std::uint64_t{1} << (ref % 64);
  }
}

// The bound a reference is measured with while `best` is the answer so
// far: `bound` while there is none; then the best distance for a reference
// before it in the list (a tie wins there), one less for one after it; -1
// when nothing can be nearer.
inline std::int64_t NearestNameSearch::allowedFor(std::uint32_t ref, std::size_t bound, const NearestName& best) {
  if (best.reference == NearestName::none) return static_cast<std::int64_t>(bound);
  return static_cast<std::int64_t>(best.distance) - (ref < best.reference ? 0 : 1);
}

// Steps 2 and 3 for the references waiting, in their order: the LCS bound
// (names of up to 64 bytes), then the bounded distance, each with the bound
// allowedFor() gives when its turn comes; the nearest goes into `best`.
void NearestNameSearch::measureWaiting(std::size_t bound, NearestName& best) {
  const std::size_t n = name.size();
  std::size_t common[kLanes] = {};
  const bool bounded = waitingCount != 0 && n <= 64;
  if (bounded) {
    for (std::size_t l = waitingCount; l < kLanes; ++l) waitingSizes[l] = 0;  // lanes left empty
    speedups::commonLengths(windowForm, masks.data(), n, waitingBytes, waitingSizes, common);
  }
  // The lanes the LCS bound leaves at the widest bound any of them gets
  // (most of a batch is dropped here at once).
  const std::int64_t widest = allowedFor(0, bound, best);
  std::uint32_t hopeful = 0;
  for (std::size_t l = 0; l < waitingCount; ++l) {
    const std::size_t m = waitingSizes[l];
    const auto lower = static_cast<std::int64_t>((n > m ? n : m) - common[l]);
    hopeful |= static_cast<std::uint32_t>(!bounded || lower <= widest) << l;
  }
  waitingCount = 0;
  for (; hopeful != 0; hopeful &= hopeful - 1) {
    const auto l = static_cast<std::size_t>(speedups::lowestSetBit(hopeful));
    const std::int64_t allowed = allowedFor(waiting[l], bound, best);
    if (allowed < 0) break;
    const std::size_t m = waitingSizes[l];
    if (bounded && static_cast<std::int64_t>((n > m ? n : m) - common[l]) > allowed) continue;
    const std::size_t d = pattern.bounded(
        std::string_view(reinterpret_cast<const char*>(waitingBytes[l]), m), static_cast<std::size_t>(allowed));
    if (d <= static_cast<std::size_t>(allowed)) best = NearestName{waiting[l], d};
  }
}

// Queues `ref` (its m bytes at `bytes`) for measuring; measures when kLanes
// are waiting.
void NearestNameSearch::consider(std::uint32_t ref, const unsigned char* bytes, std::size_t m, std::size_t bound,
                                 NearestName& best) {
  waiting[waitingCount] = ref;
  waitingBytes[waitingCount] = bytes;
  waitingSizes[waitingCount] = m;
  if (++waitingCount == kLanes) measureWaiting(bound, best);
}

// Step 2 for one batch of candidates in list order: those the bag bound
// leaves, queued.
void NearestNameSearch::measureBatch(const std::uint32_t* refs, std::size_t count, std::size_t bound,
                                     NearestName& best) {
  const std::int64_t widest =
      best.reference == NearestName::none ? static_cast<std::int64_t>(bound) : static_cast<std::int64_t>(best.distance);
  if (widest < 0) return;
  const std::uint64_t survivors = bagBoundSurvivors(refs, count, references.lengthData(), references.counts(),
                                                    name.size(), ownCounts, static_cast<std::size_t>(widest));
  for (std::uint64_t left = survivors; left != 0; left &= left - 1) {
    const std::uint32_t ref = refs[speedups::lowestSetBit(left)];
    const std::string_view text = references.bytesOf(ref);
    consider(ref, reinterpret_cast<const unsigned char*>(text.data()), text.size(), bound, best);
  }
}

// Step 2.
NearestName NearestNameSearch::searchIndex(std::size_t bound, std::size_t cutBound, std::size_t from,
                                           const NamePlan& plan) {
  for (const Piece& piece : *plan.cut) {
    const std::uint32_t gram = plan.index->idOf(name.data() + piece.gramStart, plan.gramLength);
    if (gram != GramIndex::kNoGram) markPiece(*plan.index, piece, gram, bound, cutBound, from);
  }
  NearestName best;
  if (markedWords.empty()) return best;
  // The marked words in order: where they are dense in their span, by
  // walking the span (the empty words skipped), else sorted.
  const auto [lowest, highest] = std::minmax_element(markedWords.begin(), markedWords.end());
  const std::uint32_t low = *lowest;
  const std::uint32_t high = *highest;
  if (markedWords.size() * 4 >= std::size_t{high} - low + 1) {
    markedWords.clear();
    for (std::uint32_t w = low; w <= high; ++w)
      if (marked[w] != 0) markedWords.push_back(w);
  } else {
    std::sort(markedWords.begin(), markedWords.end());
  }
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
  measureWaiting(bound, best);
  markedWords.clear();
  return best;
}

// Step 3.
NearestName NearestNameSearch::scanByLength(std::size_t bound, std::size_t from) {
  const IndexedNames laidOut = references.names();
  const std::size_t n = name.size();
  NearestName best;
  // The references of m bytes, 64 at a time: a mask of those the bag bound
  // leaves (without a branch per reference), then those queued in order.
  const auto scanLength = [&](std::size_t m) {
    const std::size_t longer = n > m ? n : m;
    const std::uint32_t first = laidOut.lengthStarts[m];
    const std::uint32_t end = laidOut.lengthStarts[m + 1];
    if (first == end) return;
    // The names of m bytes lie one after the other.
    const auto* bytes = reinterpret_cast<const unsigned char*>(laidOut.bytes + laidOut.start[laidOut.order[first]]);
    const bool byClass = classLanes && n <= 32 && m <= kClassLongest;
    static_assert(speedups::kClassLanes == 64);
    for (std::uint32_t at = laidOut.lengthStarts[m]; at < end; at += 64) {
      const std::int64_t widest = best.reference == NearestName::none ? static_cast<std::int64_t>(bound)
                                                                      : static_cast<std::int64_t>(best.distance);
      if (widest < 0) break;
      // At least this many bytes shared, or the bag bound proves it further.
      const std::size_t least = longer - static_cast<std::size_t>(widest);
      const std::size_t count = std::min<std::size_t>(64, end - at);
      std::uint64_t left = 0;
      if (!byClass) {
        left = speedups::cappedMinimaAtLeast(windowForm, ownCounts.count, orderedCounts[at].packed, count,
                                             static_cast<unsigned>(least));
      } else if (n <= 16) {
        left = speedups::shortClassCommonAtLeast(shortMasks, n, classRows.data() + classRowsAt[m] + (at - first) * m,
                                                 m, count, static_cast<unsigned>(least));
      } else {
        left = speedups::classCommonAtLeast(classMasks, n, classRows.data() + classRowsAt[m] + (at - first) * m, m,
                                            count, static_cast<unsigned>(least));
      }
      for (; left != 0; left &= left - 1) {
        const std::size_t c = at + static_cast<std::size_t>(speedups::lowestSetBit(left));
        const std::uint32_t ref = laidOut.order[c];
        if (ref >= from) consider(ref, bytes + (c - first) * m, m, bound, best);
      }
    }
    measureWaiting(bound, best);
  };
  for (std::size_t gap = 0;; ++gap) {
    const std::size_t within = best.reference == NearestName::none ? bound : best.distance;
    if (gap > within) break;
    if (gap < n) scanLength(n - gap);  // n - gap >= 1: an empty reference is n away, above the bound
    if (gap != 0 && n + gap <= GramIndex::kLongest) scanLength(n + gap);
  }
  return best;
}
