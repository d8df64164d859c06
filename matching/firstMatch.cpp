#include "matching/firstMatch.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "matching/bagBound.h"
#include "matching/byteStore.h"
#include "matching/firstIndexTable.h"
#include "matching/gramIndex.h"
#include "matching/levenshtein.h"
#include "matching/nameTable.h"
#include "matching/pieceCut.h"
#include "matching/speedups.h"

// How the first passing reference is found.
//
// The tolerance test passes exactly for distances 0..k, where
// k = tolerance.largestPassing(n) depends only on the byte length n of the
// card name (see tolerance.cpp). So the question for one card name is: the
// smallest index i with distance(name, references[i]) <= k. Every step below
// either proves that a reference lies above k (so it cannot be the answer) or
// measures it, and a reference is given as the answer only once every
// reference before it has been proved above k, so the answer is the one that
// measuring every reference in turn would give.
//
// 1. Repeated names: the answer depends on the name alone, so it is kept and
//    given again for the same name.
// 2. Identical reference: an identical reference at index j passes
//    (distance 0 <= k whenever k >= 0), so the answer is at most j and only
//    the references before j need looking at (the limit). With k = 0 (names
//    of 1 to 3 bytes) that first identical reference is the answer.
// 3. Length filter: the distance is never below the difference of the
//    lengths, so a reference whose length differs by more than k is skipped.
// 4. Pigeonhole filter (names with n + k <= 255, references of up to 255
//    bytes): every reference within k holds one of the k + 1 pieces of the
//    name's cut unchanged, inside that piece's window (pieceCut.h says why).
//    The gram index (gramIndex.h) gives, per piece and reference length m
//    within k, the references below the limit that hold the piece's rarest
//    gram, in index order; those holding it in the window are the piece's
//    candidates, and a reference that is no piece's candidate is above k.
//    a. The cut: the gram counts at each position of the name, and the
//       cheapest cut for them.
//    b. The cheapest piece alone: its candidates, sorted, are tested in index
//       order (steps 5 and 6); the first that passes, at j, becomes the
//       limit, as in step 2, and every candidate of that piece before j has
//       been proved above k.
//    c. The other pieces mark their candidates below j in a bitmap over the
//       references.
//    d. The marked candidates are tested in index order; the first that
//       passes is the answer, else j. So every reference before the answer
//       is either no candidate (above k by the pigeonhole argument) or
//       tested.
// 5. Bag bound: max(n, m) - (bytes shared by class) > k proves the distance
//    above k (bagBound.h).
// 6. Measuring: the bounded bit-parallel distance of levenshtein.cpp with
//    bound k, which stops as soon as the distance is known to exceed k and
//    computes only the band of the table that a path of at most k edits can
//    reach. It returns the exact distance whenever that is at most k.
// Longer names, lists of fewer than 64 references, and names with no cut go
// through the references in order with steps 2, 3 and 6.
//
// A short card list (FirstMatchFinder::fewNames) is given to the finder up
// front, and the finder prepares only what those names need: the cut of each
// given name is chosen once, from gram counts taken in a sample of the
// references (step 4a: any cut of k + 1 pieces makes the pigeonhole argument
// hold; the counts only decide how many candidates it lets through), and the
// gram index holds only the grams of those cuts, at the positions that some
// piece's window allows in references of each length (step 4 reads nothing
// else for a given name). A name that was not given cannot use that index:
// it is answered by a second search prepared in full, built the first time
// one is asked. The bag bound's class counts of a reference (step 5) are
// packed when it is first tested, in either kind of search.

namespace {

constexpr std::size_t kCachedLength = 4096;                   // longer names are not remembered
constexpr std::size_t kFewestIndexed = 64;                    // shorter lists are scanned
constexpr std::size_t kSampleEvery = 16;                      // gram counts for given names' cuts
constexpr std::uint32_t kNoAnswer = 0xfffffffe;               // a remembered `none`
constexpr std::size_t kBoundsKept = GramIndex::kLongest + 1;  // bounds kept for names shorter than this

// A piece of the cut with the id of its gram.
struct LookedUpPiece {
  Piece piece;
  std::uint32_t gram;
};

}  // namespace

class FirstMatchFinder::Search {
 public:
  // Prepared for every name, or with `givenNames` for those alone.
  Search(const std::vector<std::string>& referenceList, Tolerance factor,
         const std::vector<std::string_view>* givenNames);
  // The answer for `query`, or kNotGiven from a search prepared for given
  // names when `query` is not one of them.
  std::size_t find(std::string_view query);
  static constexpr std::size_t kNotGiven = none - 1;

 private:
  std::size_t answer(std::string_view query, std::uint64_t hash);
  std::size_t firstIdentical(std::string_view query, std::uint64_t hash) const;
  std::size_t scanInOrder(std::string_view query, std::size_t k, std::size_t limit);
  std::size_t searchIndex(std::string_view query, std::size_t k, std::size_t limit);
  bool cutName(std::string_view query, std::size_t k);
  std::size_t firstOfCheapestPiece(std::size_t limit);
  std::size_t listCandidates(const LookedUpPiece& piece, std::size_t upTo);
  void markCandidates(const LookedUpPiece& piece, std::size_t upTo);
  std::size_t firstMarkedPassing(std::size_t upTo);
  void clearMarks(std::size_t s, std::uint64_t pending, std::size_t summaryWords);
  bool passes(std::size_t ref);
  template <typename Visit>
  void forEachEntry(const LookedUpPiece& looked, std::size_t upTo, Visit&& visit) const;
  void findGivenIdentical();
  void buildIndex(const std::vector<std::string_view>* givenNames);
  void prepareCuts(const std::vector<std::string_view>& givenNames, const IndexedNames& names, GramKeySet& wanted);

  const std::vector<std::string>& references;
  const Tolerance tolerance;

  // What lasts as long as the finder: the references prepared for the
  // search. Only the class counts are filled in later, one reference at a
  // time, when it is first tested.
  struct GivenCut {
    std::size_t firstIdentical = 0;
    std::size_t gramLength = 0;
    std::vector<Piece> cut;
  };
  struct PreparedReferences {
    // tolerance.largestPassing(n) for the lengths of most names.
    std::int64_t largestKept[kBoundsKept];
    // For references of at most GramIndex::kLongest bytes: their length as
    // a byte (else 0), a copy of their bytes in one arena (by length, then
    // index) and their class counts, so that testing a candidate touches
    // little memory. Class counts are packed when a reference is first
    // tested (bit set in countsKnown).
    std::vector<std::uint8_t> shortLengths;
    std::vector<std::uint32_t> arenaStart;
    std::unique_ptr<char[]> arena;
    std::unique_ptr<PackedClassCounts[]> classCounts;
    std::vector<std::uint64_t> countsKnown;
    ByteClasses classes{};
    GramIndex index;
    bool indexed = false;
    // Prepared for given names only: the first identical reference and the
    // cut of each given name (by name, an index into givenCuts; no cut where
    // the name has none).
    bool forGivenNames = false;
    NameTable givenTable;
    ByteStore givenBytes;
    std::vector<GivenCut> givenCuts;
    // First index of each distinct reference name (prepared in full only).
    std::optional<FirstIndexTable> firstExact;
  };
  PreparedReferences prepared;

  // What grows with the queries: answers of earlier ones, by card name
  // (names kept in answerNames).
  struct KeptAnswers {
    NameTable answers;
    ByteStore answerNames;
  };
  KeptAnswers kept;

  // What one query uses and the next overwrites: the name under way, its
  // bound, its pattern and class counts, and its cut; then work space: the
  // cut's, the gram ids and counts at each position, the cheapest piece's
  // candidates, a bit per reference (a marked candidate) and a bit per word
  // of those (a word with a mark), left clear after each query.
  struct QueryScratch {
    const GivenCut* givenCut = nullptr;  // the given name under way
    std::string_view name;
    std::size_t bound = 0;
    LevenshteinPattern pattern;
    NameClassCounts ownCounts{};
    std::vector<LookedUpPiece> pieces;
    CutScratch cutScratch;
    std::vector<Piece> cut;
    std::uint32_t idAt[GramIndex::kLongest] = {};
    std::uint32_t countAt[GramIndex::kLongest] = {};
    std::vector<std::uint32_t> listed;
    std::vector<std::uint64_t> marked;
    std::vector<std::uint64_t> markedWords;
  };
  QueryScratch scratch;
};

FirstMatchFinder::FirstMatchFinder(const std::vector<std::string>& referenceList, Tolerance factor)
    : references(referenceList), tolerance(factor), search(new Search(referenceList, factor, nullptr)) {}

FirstMatchFinder::FirstMatchFinder(const std::vector<std::string>& referenceList, Tolerance factor,
                                   const std::vector<std::string_view>& cardNames, Preparation preparation)
    : references(referenceList), tolerance(factor) {
  if (preparation == Preparation::automatic)
    preparation = fewNames(cardNames.size(), references.size()) ? Preparation::givenNames : Preparation::full;
  if (preparation == Preparation::givenNames) {
    given = std::make_unique<Search>(references, tolerance, &cardNames);
  } else {
    search = std::make_unique<Search>(references, tolerance, nullptr);
  }
}

FirstMatchFinder::~FirstMatchFinder() = default;

std::size_t FirstMatchFinder::find(std::string_view name) {
  if (given) {
    const std::size_t found = given->find(name);
    if (found != Search::kNotGiven) return found;
  }
  if (!search) search = std::make_unique<Search>(references, tolerance, nullptr);
  return search->find(name);
}

FirstMatchFinder::Search::Search(const std::vector<std::string>& referenceList, Tolerance factor,
                                 const std::vector<std::string_view>* givenNames)
    : references(referenceList), tolerance(factor) {
  for (std::size_t n = 0; n < kBoundsKept; ++n) prepared.largestKept[n] = tolerance.largestPassing(n);
  prepared.forGivenNames = givenNames != nullptr;
  if (prepared.forGivenNames) {
    // Every given name is known, with or without a cut.
    for (const std::string_view cardName : *givenNames) {
      const std::uint64_t hash = NameTable::hashOf(cardName);
      if (prepared.givenTable.find(cardName, hash) != nullptr || !NameTable::fits(cardName, prepared.givenCuts.size()))
        continue;
      prepared.givenTable.insert(prepared.givenBytes.keep(cardName), hash, prepared.givenCuts.size());
      prepared.givenCuts.emplace_back();
      prepared.givenCuts.back().firstIdentical = references.size();
    }
    findGivenIdentical();
  } else {
    prepared.firstExact.emplace(references);
  }
  buildIndex(givenNames);
  scratch.marked.assign(references.size() / 64 + 1, 0);
  scratch.markedWords.assign(scratch.marked.size() / 64 + 1, 0);
}

namespace {

// A 16-bit sketch of a name (its length, first and last byte): names that
// differ in it differ.
std::size_t sketchOf(std::string_view name) {
  if (name.empty()) return 0;
  const std::size_t first = static_cast<unsigned char>(name.front());
  const std::size_t last = static_cast<unsigned char>(name.back());
  return (name.size() * 961 + first * 31 + last) & 0xffff;
}

}  // namespace

// Step 2 prepared for the given names: the first reference identical to
// each, found in one pass over the list, where a reference whose sketch no
// given name has is passed over without hashing it.
void FirstMatchFinder::Search::findGivenIdentical() {
  std::vector<std::uint64_t> sketches(1024, 0);
  prepared.givenTable.forEachKey([&](std::string_view key) {
    const std::size_t sketch = sketchOf(key);
    sketches[sketch / 64] |= std::uint64_t{1} << (sketch % 64);
  });
  std::size_t left = prepared.givenCuts.size();
  for (std::size_t i = 0; i < references.size() && left > 0; ++i) {
    const std::string& ref = references[i];
    const std::size_t sketch = sketchOf(ref);
    if ((sketches[sketch / 64] >> (sketch % 64) & 1) == 0) continue;
    const std::uint32_t* at = prepared.givenTable.find(ref, NameTable::hashOf(ref));
    if (at == nullptr || prepared.givenCuts[*at].firstIdentical != references.size()) continue;
    prepared.givenCuts[*at].firstIdentical = i;
    --left;
  }
}

void FirstMatchFinder::Search::buildIndex(const std::vector<std::string_view>* givenNames) {
  if (references.size() < kFewestIndexed || references.size() >= GramIndex::kMaxNames) return;  // every query scans
  // The arena holds the names in order of length, then index: the order in
  // which the gram index reads them.
  std::size_t arenaSize = 0;
  prepared.shortLengths.assign(references.size(), 0);
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::size_t m = references[i].size();
    if (m > GramIndex::kLongest) continue;
    prepared.shortLengths[i] = static_cast<std::uint8_t>(m);
    arenaSize += m;
  }
  if (arenaSize > std::numeric_limits<std::uint32_t>::max() / 2) return;
  prepared.arenaStart.resize(references.size());
  prepared.classCounts = std::make_unique<PackedClassCounts[]>(references.size());
  prepared.countsKnown.assign(references.size() / 64 + 1, 0);
  prepared.arena.reset(new char[arenaSize + 1]);
  std::uint32_t placed = 0;
  for (const std::uint32_t i : GramIndex::orderByLength(prepared.shortLengths.data(), references.size())) {
    prepared.arenaStart[i] = placed;
    std::copy_n(references[i].data(), prepared.shortLengths[i], prepared.arena.get() + placed);
    placed += prepared.shortLengths[i];
  }
  // The classes of the bag bound, shared out by the bytes of the list.
  prepared.classes = balancedClasses(std::string_view(prepared.arena.get(), arenaSize));
  // The gram index reads the arena: compact and in its order, where the
  // list's own strings lie scattered.
  const IndexedNames names{prepared.arena.get(), prepared.arenaStart.data(), prepared.shortLengths.data(),
                           references.size()};
  GramKeySet wanted;
  if (givenNames != nullptr) prepareCuts(*givenNames, names, wanted);
  prepared.indexed = prepared.index.build(names, givenNames != nullptr ? &wanted : nullptr);
  if (!prepared.indexed) prepared.index = GramIndex();
}

// For a search prepared for given names: the cut of every given name that
// has one, chosen from the counts of its grams in a sample of the
// references, and in `wanted` the grams of those cuts, the only ones the
// index then holds.
void FirstMatchFinder::Search::prepareCuts(const std::vector<std::string_view>& givenNames, const IndexedNames& names,
                                           GramKeySet& wanted) {
  GramKeySet candidates;
  for (const std::string_view cardName : givenNames) {
    const std::uint32_t* at = prepared.givenTable.find(cardName, NameTable::hashOf(cardName));
    if (at == nullptr) continue;
    GivenCut& cutOf = prepared.givenCuts[*at];
    const std::int64_t largest = tolerance.largestPassing(cardName.size());
    if (cutOf.gramLength != 0 || largest < 1 ||
        cardName.size() + static_cast<std::size_t>(largest) > GramIndex::kLongest)
      continue;
    cutOf.gramLength = cutGramLength(cardName.size(), static_cast<std::size_t>(largest), GramIndex::kShortLength);
    for (std::size_t p = 0; cutOf.gramLength != 0 && p + cutOf.gramLength <= cardName.size(); ++p)
      candidates.add(GramIndex::keyOf(cardName.data() + p, cutOf.gramLength));
  }
  // The counts of a sample of the references (one in kSampleEvery): any cut
  // keeps the answer, the counts only decide how fast it is found.
  std::vector<std::uint8_t> sampled(names.length, names.length + names.count);
  for (std::size_t i = 0; i < sampled.size(); ++i)
    if (i % kSampleEvery != 0) sampled[i] = 0;
  GramIndex counts;
  counts.count(IndexedNames{names.bytes, names.start, sampled.data(), names.count}, candidates);
  for (const std::string_view cardName : givenNames) {
    const std::uint32_t* at = prepared.givenTable.find(cardName, NameTable::hashOf(cardName));
    if (at == nullptr) continue;
    GivenCut& cutOf = prepared.givenCuts[*at];
    const std::size_t g = cutOf.gramLength;
    if (g == 0 || !cutOf.cut.empty()) continue;
    for (std::size_t p = 0; p + g <= cardName.size(); ++p) {
      const std::uint32_t id = counts.idOf(cardName.data() + p, g);
      scratch.countAt[p] = id == GramIndex::kNoGram ? 0 : counts.total(id);
    }
    const auto k = static_cast<std::size_t>(tolerance.largestPassing(cardName.size()));
    if (!chooseCut(cardName.size(), k, g, scratch.countAt, scratch.cutScratch, cutOf.cut)) {
      cutOf.cut.clear();
      cutOf.gramLength = 0;
      continue;
    }
    // Each piece's gram, at the places its window allows in references of
    // each length within k.
    const std::size_t n = cardName.size();
    for (const Piece& piece : cutOf.cut) {
      const std::uint32_t key = GramIndex::keyOf(cardName.data() + piece.gramStart, g);
      const std::size_t offset = piece.gramStart - piece.start;
      for (std::size_t m = n - k; m <= std::min(n + k, GramIndex::kLongest); ++m) {
        const Window window = pieceWindow(piece, n, k, m);
        if (window.low > window.high) continue;
        wanted.add(key, m, static_cast<std::size_t>(window.low) + offset,
                   static_cast<std::size_t>(window.high) + offset);
      }
    }
  }
}

// Step 1, then the rest.
std::size_t FirstMatchFinder::Search::find(std::string_view query) {
  const std::uint64_t hash = NameTable::hashOf(query);
  if (prepared.forGivenNames) {
    const std::uint32_t* at = prepared.givenTable.find(query, hash);
    if (at == nullptr) return kNotGiven;
    scratch.givenCut = &prepared.givenCuts[*at];
  }
  if (references.empty()) return none;
  if (query.size() > kCachedLength) return answer(query, hash);
  if (const std::uint32_t* known = kept.answers.find(query, hash)) return *known == kNoAnswer ? none : *known;
  const std::size_t found = answer(query, hash);
  if (found == none || NameTable::fits(query, found))
    kept.answers.insert(kept.answerNames.keep(query), hash, found == none ? kNoAnswer : found);
  return found;
}

// Steps 2 to 6 for a name not remembered.
std::size_t FirstMatchFinder::Search::answer(std::string_view query, std::uint64_t hash) {
  const std::int64_t largest =
      query.size() < kBoundsKept ? prepared.largestKept[query.size()] : tolerance.largestPassing(query.size());
  if (largest < 0) return none;
  const auto k = static_cast<std::size_t>(largest);
  const std::size_t limit = firstIdentical(query, hash);
  if (k == 0 || limit == 0) return limit == references.size() ? none : limit;
  const std::size_t found = prepared.indexed && query.size() + k <= GramIndex::kLongest ? searchIndex(query, k, limit)
                                                                                        : scanInOrder(query, k, limit);
  return found == references.size() ? none : found;
}

// Step 2: the index of the first reference identical to the name, or the
// list's size.
std::size_t FirstMatchFinder::Search::firstIdentical(std::string_view query, std::uint64_t hash) const {
  return prepared.forGivenNames ? scratch.givenCut->firstIdentical : prepared.firstExact->find(query, hash);
}

// Steps 3 and 6 for every reference below `limit`, in order: the first
// within k, or `limit`.
std::size_t FirstMatchFinder::Search::scanInOrder(std::string_view query, std::size_t k, std::size_t limit) {
  scratch.pattern.reset(query);
  const std::size_t n = query.size();
  for (std::size_t i = 0; i < limit; ++i) {
    const std::size_t m = references[i].size();
    if ((m > n ? m - n : n - m) > k) continue;
    if (scratch.pattern.bounded(references[i], k) <= k) return i;
  }
  return limit;
}

// Step 4, for a name with n + k <= 255 and k >= 1: the first reference below
// `limit` within k, or `limit`.
std::size_t FirstMatchFinder::Search::searchIndex(std::string_view query, std::size_t k, std::size_t limit) {
  if (!cutName(query, k)) return scanInOrder(query, k, limit);  // 4a
  if (scratch.pieces.empty()) return limit;               // a piece that no reference holds in any place: none within k
  const std::size_t first = firstOfCheapestPiece(limit);  // 4b
  if (first == 0) return first;
  for (std::size_t c = 1; c < scratch.pieces.size(); ++c) markCandidates(scratch.pieces[c], first);  // 4c
  return firstMarkedPassing(first);                                                                  // 4d
}

// Step 4a: the cut of the name, its pieces that some reference holds (with
// the cheapest first), the pattern and class counts of the name. False when
// the name has no cut.
bool FirstMatchFinder::Search::cutName(std::string_view query, std::size_t k) {
  const std::size_t n = query.size();
  const std::vector<Piece>* chosen = &scratch.cut;
  std::size_t g = 0;
  if (prepared.forGivenNames) {
    // Chosen when the search was prepared; only its grams are indexed.
    g = scratch.givenCut->gramLength;
    if (g == 0) return false;
    chosen = &scratch.givenCut->cut;
    for (const Piece& piece : *chosen)
      scratch.idAt[piece.gramStart] = prepared.index.idOf(query.data() + piece.gramStart, g);
  } else {
    g = cutGramLength(n, k, GramIndex::kShortLength);
    if (g == 0) return false;
    for (std::size_t p = 0; p + g <= n; ++p) {
      const std::uint32_t id = prepared.index.idOf(query.data() + p, g);
      scratch.idAt[p] = id;
      scratch.countAt[p] = id == GramIndex::kNoGram ? 0 : prepared.index.total(id);
    }
    if (!chooseCut(n, k, g, scratch.countAt, scratch.cutScratch, scratch.cut)) return false;
  }
  scratch.name = query;
  scratch.bound = k;
  scratch.pieces.clear();
  // A piece whose gram no reference holds has no candidates.
  for (const Piece& piece : *chosen)
    if (scratch.idAt[piece.gramStart] != GramIndex::kNoGram)
      scratch.pieces.push_back(LookedUpPiece{piece, scratch.idAt[piece.gramStart]});
  if (scratch.pieces.empty()) return true;
  std::size_t cheapest = 0;
  for (std::size_t c = 1; c < scratch.pieces.size(); ++c)
    if (scratch.pieces[c].piece.cost < scratch.pieces[cheapest].piece.cost) cheapest = c;
  std::swap(scratch.pieces[0], scratch.pieces[cheapest]);
  // The entries of every piece, for all lengths within k, lie in one stretch
  // per piece: fetch them all ahead.
  const std::size_t shortest = n - k;
  const std::size_t longest = std::min(n + k, GramIndex::kLongest);
  for (const LookedUpPiece& piece : scratch.pieces) prepared.index.prefetchDirectory(piece.gram, shortest, longest);
  scratch.pattern.reset(query);
  scratch.ownCounts = nameClassCounts(query, prepared.classes);  // n <= 255
  for (const LookedUpPiece& piece : scratch.pieces) prepared.index.prefetch(piece.gram, shortest, longest);
  return true;
}

// Calls visit(entry, inWindow) for each index entry of the piece's gram in
// references of a length within the bound and below `upTo`, inWindow being
// 1 when the gram lies inside the piece's window there, else 0.
template <typename Visit>
void FirstMatchFinder::Search::forEachEntry(const LookedUpPiece& looked, std::size_t upTo, Visit&& visit) const {
  const std::size_t n = scratch.name.size();
  const std::size_t longest = std::min(n + scratch.bound, GramIndex::kLongest);
  const Piece& piece = looked.piece;
  const std::uint32_t offset = piece.gramStart - piece.start;
  for (std::size_t m = n - scratch.bound; m <= longest; ++m) {
    const Window window = pieceWindow(piece, n, scratch.bound, m);
    if (window.low > window.high) continue;
    const auto windowLow = static_cast<std::uint32_t>(window.low) + offset;
    const auto width = static_cast<std::uint32_t>(window.high - window.low);
    prepared.index.readBelow(looked.gram, m, upTo, [&](std::uint32_t entry) {
      // Branch-free: whether the position lies in the window is unpredictable.
      visit(entry, GramIndex::positionOf(entry) - windowLow <= width ? 1U : 0U);
    });
  }
}

// The candidates of the piece below `upTo` into listed[0, count), sorted
// within each reference length, a reference more than once where its gram
// lies in the window more than once; returns the count. (Kept out of the
// bitmap first: most entries lie outside their window.)
std::size_t FirstMatchFinder::Search::listCandidates(const LookedUpPiece& piece, std::size_t upTo) {
  if (scratch.listed.size() < prepared.index.total(piece.gram)) scratch.listed.resize(prepared.index.total(piece.gram));
  std::uint32_t* const list = scratch.listed.data();
  std::size_t count = 0;
  forEachEntry(piece, upTo, [&](std::uint32_t entry, unsigned inWindow) {
    list[count] = GramIndex::nameOf(entry);
    count += inWindow;
  });
  return count;
}

// Step 4b (the cheapest piece is pieces[0]): its candidates below `limit`,
// in index order, through steps 5 and 6; the first that passes, or `limit`.
std::size_t FirstMatchFinder::Search::firstOfCheapestPiece(std::size_t limit) {
  const std::size_t count = listCandidates(scratch.pieces[0], limit);
  std::sort(scratch.listed.begin(), scratch.listed.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t c = 0; c < count; ++c)
    if ((c == 0 || scratch.listed[c] != scratch.listed[c - 1]) && passes(scratch.listed[c])) return scratch.listed[c];
  return limit;
}

// Step 4c: sets the bit of every candidate of the piece below `upTo`.
void FirstMatchFinder::Search::markCandidates(const LookedUpPiece& piece, std::size_t upTo) {
  const std::size_t count = listCandidates(piece, upTo);
  std::uint64_t* const bits = scratch.marked.data();
  std::uint64_t* const words = scratch.markedWords.data();
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t ref = scratch.listed[c];
    bits[ref / 64] |= std::uint64_t{1} << (ref % 64);
    words[ref / 4096] |= std::uint64_t{1} << (ref / 64 % 64);
  }
}

// Step 4d: the marked candidates (all below `upTo`), in index order, through
// steps 5 and 6, a batch at a time taken from the bitmap (the words with a
// mark found through markedWords), whose class counts are fetched ahead.
// Returns the first that passes, or upTo, and leaves both bitmaps clear for
// the next query.
std::size_t FirstMatchFinder::Search::firstMarkedPassing(std::size_t upTo) {
  constexpr std::size_t kBatch = 32;
  std::uint32_t batch[kBatch + 64];
  const std::size_t summaryWords = (upTo + 4095) / 4096;
  std::size_t s = 0;
  std::uint64_t pending = summaryWords > 0 ? scratch.markedWords[0] : 0;
  while (s < summaryWords) {
    std::size_t size = 0;
    while (s < summaryWords && size < kBatch) {
      if (pending == 0) {
        scratch.markedWords[s] = 0;
        if (++s < summaryWords) pending = scratch.markedWords[s];
        continue;
      }
      const std::size_t w = s * 64 + static_cast<std::size_t>(speedups::lowestSetBit(pending));
      pending &= pending - 1;
      std::uint64_t bits = scratch.marked[w];
      scratch.marked[w] = 0;
      for (; bits != 0; bits &= bits - 1) {
        const auto ref = static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(speedups::lowestSetBit(bits)));
        speedups::prefetch(&prepared.classCounts[ref]);
        batch[size++] = ref;
      }
    }
    for (std::size_t c = 0; c < size; ++c) {
      // batch[0, size) was written just above; cppcheck does not follow
      // the count through the loops.
      // cppcheck-suppress uninitvar
      const std::size_t ref = batch[c];
      if (passes(ref)) {
        clearMarks(s, pending, summaryWords);
        return ref;
      }
    }
  }
  return upTo;
}

// Clears the marks left from summary word `s` on, whose bits not yet taken
// are `pending`, up to `summaryWords`.
void FirstMatchFinder::Search::clearMarks(std::size_t s, std::uint64_t pending, std::size_t summaryWords) {
  for (; s < summaryWords; pending = ++s < summaryWords ? scratch.markedWords[s] : 0) {
    for (; pending != 0; pending &= pending - 1)
      scratch.marked[s * 64 + static_cast<std::size_t>(speedups::lowestSetBit(pending))] = 0;
    scratch.markedWords[s] = 0;
  }
}

// Steps 5 and 6 for an indexed reference: true when it lies within the bound.
bool FirstMatchFinder::Search::passes(std::size_t ref) {
  const std::size_t m = prepared.shortLengths[ref];
  std::uint64_t& known = prepared.countsKnown[ref / 64];
  if ((known >> (ref % 64) & 1) == 0) {
    prepared.classCounts[ref] =
        packClassCounts(std::string_view(prepared.arena.get() + prepared.arenaStart[ref], m), prepared.classes);
    known |= std::uint64_t{1} << (ref % 64);
  }
  if (bagBoundExceeds(scratch.name.size(), m, scratch.ownCounts, prepared.classCounts[ref], scratch.bound))
    return false;
  return scratch.pattern.bounded(std::string_view(prepared.arena.get() + prepared.arenaStart[ref], m), scratch.bound) <=
         scratch.bound;
}
