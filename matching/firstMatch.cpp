#include "matching/firstMatch.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "matching/bagBound.h"
#include "matching/bigramBound.h"
#include "matching/byteStore.h"
#include "matching/fullPreparation.h"
#include "matching/givenPreparation.h"
#include "matching/gramCount.h"
#include "matching/gramIndex.h"
#include "matching/levenshtein.h"
#include "matching/longGramIndex.h"
#include "matching/nameTable.h"
#include "matching/pieceCut.h"
#include "matching/preparedReferences.h"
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
// 4. Pigeonhole filter (names of up to 255 bytes, references of up to 255
//    bytes, the ones a gram index holds; for longer ones step h): every
//    reference within k holds one of the k + 1 pieces of the name's cut
//    unchanged, inside that piece's window (pieceCut.h says why); for long
//    names, s of k + s pieces (g).
//    A piece is looked up by one gram of it, at offset `off` in the piece.
//    a. The cut: from a preparation (step 8), with the piece's gram ids.
//    b. One stretch per piece: the gram index (gramIndex.h) holds a gram's
//       entries for all reference lengths n - k..n + k in one stretch, each
//       entry with its gram position q and its position from the end
//       e = m - q, m being the reference's length. The window of piece i
//       (start p) asks for the piece's first byte x with |x - p| <= i and
//       |x - p - (m - n)| <= k - i, within the reference. With q = x + off
//       and e = m - q these are two ranges independent of m:
//       q in [p - i + off, p + i + off] and
//       e in [n - p - off - (k - i), n - p - off + (k - i)].
//       Together they give m = q + e in [n - k, n + k], so they keep step 3;
//       and since every piece has at least two bytes, p >= 2i and the bytes
//       after piece i number at least 2(k - i), so they give x >= 0 and
//       x + (piece length) <= m: the piece lies within the reference. So an
//       entry passes the two ranges exactly when it passes its length's
//       window, and the test is the same for every entry of the stretch
//       (speedups.h, portable and AVX2 forms, which agree). The limit is
//       part of the test: entry < limit << 8, the entry being
//       name index << 8 | q. An index too large to keep e beside each
//       entry (gramIndex.h) tests the stretch length by length instead:
//       at length m, e in its range is q in [m - eHigh, m - eLow], one
//       range of q with the first, and the entries of a length are in
//       name order, so those at or past the limit are its last ones; the
//       same entries pass. Where a gram's entries of a length lie in
//       position blocks (gramIndex.h: by block, then name, the block
//       rising with q), the entries with q in that one range lie in the
//       blocks of its two ends and between, which alone are read and
//       tested by q and the limit; again the same entries pass.
//    c. The cheapest piece alone: its candidates are marked in the bitmap of
//       d and taken from it as in e, so each is tested once, in index order
//       (steps 5 to 7); the first that passes, at j, becomes the limit, as
//       in step 2, every candidate of that piece before j has been proved
//       above k, and the bitmap is left clear.
//    d. The other pieces mark their candidates below j in a bitmap over the
//       references.
//    e. The marked candidates are tested in index order; the first that
//       passes is the answer, else j. So every reference before the answer
//       is either no candidate (above k by the pigeonhole argument) or
//       tested.
//    f. Where n + k > 255, a reference of 256 to n + k bytes can lie within
//       k, and the index does not hold it: those references are first
//       counted over the long gram index (h) with the name's cut, and the
//       ones that reach the count of g (for a cut of k + 1 pieces: 1) are
//       taken in index order through steps 6 and 7; the first within k, at
//       j, becomes the limit as in step 2. Where the long index cannot
//       hold them (its entries past 32-bit offsets) or the cut's grams are
//       not 3 bytes, the list's long references are taken in order through
//       steps 3, 6 and 7 instead. The index then answers for all others
//       below j (by c to e, or by g).
//    g. Count filter, in place of c to e where the bound is a large part
//       of the name (k >= 12, names of about 45 bytes and more; see
//       countedHits): the cut has k + s pieces (s = 1 + k / 7), and a
//       reference within k holds s of them unchanged, piece i with at most
//       min(i, k) edits before it and min(k + s - 1 - i, k) after it
//       (pieceCut.h says why): the window of b with those widths, which
//       for s = 1 are b's. Every piece raises by one the count of each
//       reference below the limit with an entry of its gram in that window
//       (gramCount.h), once however many lie there; an entry of a
//       reference that holds the piece in its window always passes, so a
//       reference that holds s pieces in their windows counts at least s.
//       A reference with a lower count therefore lies above k. Those that
//       reach s are taken in index order through steps 5 to 7, as in c;
//       the first that passes is the answer, else the limit. So every
//       reference before the answer is either below the count or tested.
//    h. Names of 256 to 4,096 bytes, and the long references of f: the long
//       gram index (longGramIndex.h), built the first time a name needs
//       it, holds every 3-byte gram of the references of the lengths such
//       names reach (for f alone those past 255 bytes; for a longer name
//       from the least n - k of names past 255, widened then) with 16-bit
//       positions from the start and the end. A name past 255 takes a cut
//       of k + s pieces (s as in g, or 1 where the name does not hold
//       k + s pieces of 3 bytes) chosen as in step 8 from the gram totals
//       of that index, and the count of g over it, on references of n - k
//       to n + k bytes: each piece counts a reference once with an entry
//       of its gram at a position q and from the end e in the window of g
//       (the same ranges, read as 16 bits); an entry of a reference that
//       holds the piece in its window passes them, so a reference within
//       k counts at least s. Those that reach s are taken in index order
//       through steps 6 and 7 (every reference within k is among them),
//       so the first within k is the first measured within k. Where the
//       index cannot be built (its entries past 32-bit offsets) or the
//       name has no cut, it goes through the references in order (below).
// 5. Bag bound: max(n, m) - (bytes shared by class) > k proves the distance
//    above k (bagBound.h). It is taken over a batch of up to 64 candidates
//    in index order at once, giving a mask of those it leaves; only those
//    are measured, in index order, and the first within k is the answer of
//    the batch. A candidate the bound drops is above k, so the first
//    measured within k is the first of the batch within k, as testing one
//    at a time would find.
// 6. Bigram bound: shared bigrams fewer than max(n, m) - 1 - 2k prove the
//    distance above k (bigramBound.h: each edit touches at most two bigrams
//    of either side, every untouched one is found in the other). A
//    candidate it proves above k is dropped, the others are measured in the
//    same order as before, so the first measured within k is still the
//    first within k.
// 7. Measuring: the bounded bit-parallel distance of levenshtein.cpp with
//    bound k, which stops as soon as the distance is known to exceed k and
//    computes only the band of the table that a path of at most k edits can
//    reach. It returns the exact distance whenever that is at most k.
// Names past 4,096 bytes, lists of fewer than 64 references, and names with
// no cut go through the references in order with steps 2, 3, 6 and 7: each step
// drops only references above k, so the first that none drops and that
// measures within k is the first within k.
//
// 8. Preparation. The finder is given the card names to be asked and picks
//    one of two preparations over one laid-out reference list
//    (preparedReferences.h): for a short card list, what those names need
//    alone (givenPreparation.h: each cut chosen once, from gram counts in a
//    sample of the references, and an index of those cuts' grams at the
//    positions their windows allow); otherwise a full index of every gram
//    (fullPreparation.h), where each name's cut is chosen from the index's
//    counts when asked. Any cut of k + 1 pieces makes the pigeonhole
//    argument hold; the counts only decide how many candidates it lets
//    through. Prepared for the given names, the full index counts every
//    gram but places the entries only of the grams of those names' cuts
//    (chosen then as they are when asked, from the same counts), so every
//    piece a given name looks up has all its entries. A name that was not
//    given is answered by the full preparation, built (or completed: every
//    entry placed) the first time one is asked. The class counts of
//    step 5 are packed for every reference by the full preparation, else
//    for each reference when it is first tested.

namespace {

constexpr std::size_t kCachedLength = 4096;  // longer names are not remembered
constexpr std::size_t kBatch = 64;           // candidates per bag-bound batch

// The pieces that a reference within k must hold of a name's cut
// (NamePlan::hits): from k = 12 on (names of about 45 bytes and more) the
// count filter, 1 + k / 7 of k + 1 + k / 7; below that the pigeonhole
// filter's one of k + 1, which costs less there. Both from the in-process
// answers on bench's long-name workloads (10,000 x 30,000): with names of
// about 40 bytes, counting from k = 8 took 1.4 times as long; with about
// 60 bytes (k = 14 to 17) counting took 0.84 times as long, with 80 bytes
// 0.55, with 120 a fifth; 1 + k / 7 was the fastest share at 80 bytes
// (4 of 25; 1 + k / 5 took 15% longer, fewer than 4 up to 60%) and close
// to it at 200 (8 of 61; 6 took 35% longer, 10 7%).
constexpr std::size_t kCountedFrom = 12;
std::size_t countedHits(std::size_t k) { return k < kCountedFrom ? 1 : 1 + k / 7; }

// The longest names the long gram index answers (step 4h); longer ones go
// through the references in order. Its cut takes memory of about n times
// the pieces (4,096 bytes: 1,250 pieces, 5 MB).
constexpr std::size_t kLongNameMost = 4096;

// A piece of the cut with the id of its gram.
struct LookedUpPiece {
  Piece piece;
  std::uint32_t gram;
};

}  // namespace

// The query side: answers of earlier queries, and the work space of one.
class FirstMatchFinder::Search {
 public:
  Search(PreparedReferences& prepared, speedups::WindowForm form) : references(prepared), windowForm(form) {
    countsKnown.assign(references.list().size() / 64 + 1, 0);
    scratch.marked.assign(references.list().size() / 64 + 1, 0);
    scratch.markedWords.assign(scratch.marked.size() / 64 + 1, 0);
  }

  // Steps 1 to 7, the plan taken from `planOf(k, plan)` (step 8).
  template <typename PlanOf>
  std::size_t find(std::string_view query, std::uint64_t hash, PlanOf&& planOf);
  CutWork& cutWork() { return scratch.cutWork; }

 private:
  template <typename PlanOf>
  std::size_t answer(std::string_view query, PlanOf&& planOf);
  std::size_t scanInOrder(std::string_view query, std::size_t k, std::size_t limit);
  std::size_t searchIndex(std::string_view query, std::size_t k, std::size_t limit, const NamePlan& plan);
  std::size_t searchCounted(std::size_t limit, const NamePlan& plan);
  void takeName(std::string_view query, std::size_t k, const NamePlan& plan);
  std::size_t firstLongPassing(std::string_view query, std::size_t k, std::size_t limit);
  bool holdLong(std::size_t from, std::size_t to);
  std::size_t searchLong(std::string_view query, std::size_t k, std::size_t limit);
  std::size_t firstCountedLong(std::string_view query, std::size_t k, const std::vector<Piece>& cut, std::size_t hits,
                               std::size_t from, std::size_t to, std::size_t limit);
  void lookUpPieces(std::string_view query, std::size_t k, const NamePlan& plan);
  std::size_t listCandidates(const LookedUpPiece& looked, std::size_t upTo);
  std::size_t firstOfCheapestPiece(std::size_t limit);
  void markCandidates(const LookedUpPiece& piece, std::size_t upTo);
  std::size_t firstMarkedPassing(std::size_t upTo);
  void clearMarks(std::size_t s, std::uint64_t pending, std::size_t summaryWords);
  std::size_t firstPassingOf(const std::uint32_t* refs, std::size_t count);
  std::size_t firstPassingIn(const std::uint32_t* list, std::size_t count, std::size_t otherwise);

  PreparedReferences& references;
  const speedups::WindowForm windowForm;
  // Without the full preparation: a bit per reference whose class counts
  // are packed.
  std::vector<std::uint64_t> countsKnown;
  // The long gram index (step 4h), built when a long name first needs it:
  // over the references past 255 bytes for names of up to 255, widened to
  // the lengths every longer name reaches when one is first asked.
  LongGramIndex longIndex;
  bool longIndexFailed = false;

  // Answers of earlier queries, by card name (names kept in answerNames),
  // none32 for `none`.
  NameTable answers;
  ByteStore answerNames;

  // What one query uses and the next overwrites: the name under way, its
  // bound, its pattern and class counts, the index and pieces of its cut;
  // then work space: the cheapest piece's candidates, a bit per reference
  // (a marked candidate) and a bit per word of those (a word with a mark),
  // left clear after each query.
  struct QueryScratch {
    std::string_view name;
    std::size_t bound = 0;
    const GramIndex* index = nullptr;
    LevenshteinPattern pattern;
    BigramBound bigrams;
    NameClassCounts ownCounts{};
    std::vector<LookedUpPiece> pieces;
    CutWork cutWork;
    std::vector<std::uint32_t> listed;
    std::vector<std::uint64_t> marked;
    std::vector<std::uint64_t> markedWords;
    GramCounts counts;
    std::vector<std::uint32_t> candidates;
    CutScratch longCutScratch;
    std::vector<std::uint32_t> longCountAt;
    std::vector<Piece> longCut;
    LongCountWork longCounting;
  };
  QueryScratch scratch;
};

FirstMatchFinder::FirstMatchFinder(const ReferenceList& referenceList, Tolerance factor, speedups::WindowForm form)
    : references(referenceList),
      prepared(std::make_unique<PreparedReferences>(referenceList, factor)),
      windowForm(form) {}

FirstMatchFinder::~FirstMatchFinder() = default;

// The one decision between the preparations (preparationFor), from preparing
// and answering (cardbench-finder) on the benchmark's generator with 30,000
// to 1,000,000 references and 1 to 1,000 (and more) references per card: the
// given names' preparation is the faster where there are at least 128
// references per card (at 64 the two tie, at 32 and fewer the full index
// wins: the given names' cuts and filtered build cost more than a full
// build) and no more than about 500 cards (its filter of wanted grams fills
// up: 500 cards of 300,000 references still gain 10%, 800 tie, 1,000 of
// 1,000,000 lose 30%). So a deck against a long list gets the given names'
// preparation, and 10,000 cards get the full index however long the list.
FirstMatchFinder::Preparation FirstMatchFinder::preparationFor(std::size_t cards, std::size_t references) {
  constexpr std::size_t kReferencesPerCard = 128;
  constexpr std::size_t kMostCards = 512;
  constexpr std::size_t kReferencesPerPlacedCard = 16;
  if (cards <= kMostCards && cards * kReferencesPerCard <= references) return Preparation::givenNames;
  return references / kReferencesPerPlacedCard >= cards ? Preparation::fullPlaced : Preparation::full;
}

void FirstMatchFinder::prepareFull(const std::vector<std::string_view>& names) {
  full = names.empty() ? std::make_unique<FullPreparation>(*prepared)
                       : std::make_unique<FullPreparation>(*prepared, names, countedHits);
  search = std::make_unique<Search>(*prepared, windowForm);
}

void FirstMatchFinder::prepareGiven(const std::vector<std::string_view>& names) {
  given = std::make_unique<GivenPreparation>(*prepared, names);
  search = std::make_unique<Search>(*prepared, windowForm);
}

std::size_t FirstMatchFinder::find(std::string_view name) {
  if (references.empty()) return none;
  const std::uint64_t hash = NameTable::hashOf(name);
  return search->find(name, hash, [&](std::size_t k, NamePlan& plan) {
    if (given != nullptr && given->plan(name, hash, plan)) return;
    if (full == nullptr) full = std::make_unique<FullPreparation>(*prepared);
    if (!full->knows(name, hash)) full->complete();  // a name that was not given
    if (k == 0) {
      plan = NamePlan{};
      plan.firstIdentical = full->firstIdentical(name, hash);
    } else {
      plan = full->plan(name, hash, k, search->cutWork(), countedHits(k));
    }
  });
}

NearestName FirstMatchFinder::nearest(std::string_view name, std::int64_t bound, std::size_t from) {
  if (references.empty()) return NearestName{};
  if (full == nullptr) full = std::make_unique<FullPreparation>(*prepared);
  full->complete();  // its cuts, at other bounds, take other grams
  if (nearestSearch == nullptr) nearestSearch = std::make_unique<NearestNameSearch>(*prepared, *full, windowForm);
  return nearestSearch->find(name, NameTable::hashOf(name), bound, from);
}

// Step 1, then the rest.
template <typename PlanOf>
std::size_t FirstMatchFinder::Search::find(std::string_view query, std::uint64_t hash, PlanOf&& planOf) {
  if (query.size() > kCachedLength) return answer(query, planOf);
  if (const std::uint32_t* known = answers.find(query, hash)) return *known == none32 ? none : *known;
  const std::size_t found = answer(query, planOf);
  if (found == none || NameTable::fits(query, found))
    answers.insert(answerNames.keep(query), hash, found == none ? none32 : found);
  return found;
}

// Steps 2 to 7 for a name not remembered.
template <typename PlanOf>
std::size_t FirstMatchFinder::Search::answer(std::string_view query, PlanOf&& planOf) {
  const std::int64_t largest = references.largestPassing(query.size());
  if (largest < 0) return none;
  const auto k = static_cast<std::size_t>(largest);
  NamePlan plan;
  planOf(k, plan);
  const std::size_t limit = plan.firstIdentical;
  const std::size_t size = references.list().size();
  if (k == 0 || limit == 0) return limit == size ? none : limit;
  std::size_t found = 0;
  if (plan.gramLength != 0)
    found = searchIndex(query, k, limit, plan);
  else if (query.size() > GramIndex::kLongest && query.size() <= kLongNameMost && references.indexable())
    found = searchLong(query, k, limit);  // 4h
  else
    found = scanInOrder(query, k, limit);
  return found == size ? none : found;
}

// Whether the long gram index holds the references of `from` to `to`
// bytes, building or widening it where it does not yet.
bool FirstMatchFinder::Search::holdLong(std::size_t from, std::size_t to) {
  if (longIndex.built() && longIndex.shortest() <= from && to <= longIndex.longest()) return true;
  if (longIndexFailed) return false;
  // The lengths that names of up to kLongNameMost bytes reach where n + k
  // passes 255: past 255 for names of up to 255 bytes, n - k and more for
  // longer ones.
  std::size_t lowest = GramIndex::kLongest + 1;
  std::size_t highest = lowest;
  for (std::size_t n = 1; n <= kLongNameMost; ++n) {
    const std::int64_t bound = references.largestPassing(n);
    if (bound < 0) continue;
    const auto k = static_cast<std::size_t>(bound);
    if (n + k <= GramIndex::kLongest) continue;
    highest = std::max(highest, n + k);
    if (n > GramIndex::kLongest) lowest = std::min(lowest, n > k ? n - k : 0);
  }
  highest = std::min(highest, LongGramIndex::kLongest);
  if (from < lowest || to > highest) return false;
  const std::size_t shortest = from > GramIndex::kLongest ? GramIndex::kLongest + 1 : lowest;
  longIndexFailed = !longIndex.build(references.list(), shortest, highest);
  return !longIndexFailed;
}

// Step 4h, for a name of 256 to kLongNameMost bytes: the count filter over
// the long gram index, with a cut from its counts; the first reference
// below `limit` within k, or `limit`.
std::size_t FirstMatchFinder::Search::searchLong(std::string_view query, std::size_t k, std::size_t limit) {
  const std::size_t n = query.size();
  if (!holdLong(n - k, n + k)) return scanInOrder(query, k, limit);
  const std::size_t hits =
      chooseLongCut(longIndex, query, k, countedHits(k), scratch.longCutScratch, scratch.longCountAt, scratch.longCut);
  if (hits == 0) return scanInOrder(query, k, limit);
  return firstCountedLong(query, k, scratch.longCut, hits, n - k, n + k, limit);
}

// The references below `limit` of `from` to `to` bytes that hold `hits`
// pieces of `cut` in their windows, counted over the long gram index, in
// index order through steps 6 and 7: the first within k, or `limit`.
std::size_t FirstMatchFinder::Search::firstCountedLong(std::string_view query, std::size_t k,
                                                       const std::vector<Piece>& cut, std::size_t hits,
                                                       std::size_t from, std::size_t to, std::size_t limit) {
  const ReferenceList& list = references.list();
  if (scratch.counts.size() == 0) scratch.counts.resize(list.size());
  countLongPieces(longIndex, query, cut, k, from, to, limit, scratch.counts, scratch.longCounting);
  scratch.counts.atLeast(hits, scratch.candidates);
  scratch.pattern.reset(query);
  scratch.bigrams.reset(query);
  for (const std::uint32_t ref : scratch.candidates) {
    const std::string_view text = list[ref];
    if (!scratch.bigrams.exceeds(text, k) && scratch.pattern.bounded(text, k) <= k) return ref;
  }
  return limit;
}

// Steps 3, 6 and 7 for every reference below `limit`, in order: the first
// within k, or `limit`.
std::size_t FirstMatchFinder::Search::scanInOrder(std::string_view query, std::size_t k, std::size_t limit) {
  const ReferenceList& list = references.list();
  scratch.pattern.reset(query);
  scratch.bigrams.reset(query);
  const std::size_t n = query.size();
  for (std::size_t i = 0; i < limit; ++i) {
    const std::size_t m = list[i].size();
    if ((m > n ? m - n : n - m) > k) continue;
    if (scratch.bigrams.exceeds(list[i], k)) continue;
    if (scratch.pattern.bounded(list[i], k) <= k) return i;
  }
  return limit;
}

// Step 4f: the first of the references the index leaves out (those of more
// than 255 bytes) below `limit` within k, through steps 3, 6 and 7, or
// `limit`.
std::size_t FirstMatchFinder::Search::firstLongPassing(std::string_view query, std::size_t k, std::size_t limit) {
  const ReferenceList& list = references.list();
  scratch.pattern.reset(query);
  scratch.bigrams.reset(query);
  const std::size_t n = query.size();
  for (const std::uint32_t i : references.longReferences()) {
    if (i >= limit) break;
    const std::string_view text = list[i];
    if (text.size() - n > k) continue;  // text.size() > 255 >= n
    if (scratch.bigrams.exceeds(text, k)) continue;
    if (scratch.pattern.bounded(text, k) <= k) return i;
  }
  return limit;
}

// Step 4, for a name of at most 255 bytes with k >= 1 and its cut: the
// first reference below `limit` within k, or `limit`.
std::size_t FirstMatchFinder::Search::searchIndex(std::string_view query, std::size_t k, std::size_t limit,
                                                  const NamePlan& plan) {
  if (query.size() + k > GramIndex::kLongest && !references.longReferences().empty()) {  // 4f
    const std::size_t longest = query.size() + k;
    if (plan.gramLength == 3 && holdLong(GramIndex::kLongest + 1, longest))
      limit = firstCountedLong(query, k, *plan.cut, plan.cut->size() - k, GramIndex::kLongest + 1, longest, limit);
    else
      limit = firstLongPassing(query, k, limit);
    if (limit == 0) return limit;
  }
  if (plan.hits > 1) {
    takeName(query, k, plan);
    return searchCounted(limit, plan);
  }
  lookUpPieces(query, k, plan);                           // 4a
  if (scratch.pieces.empty()) return limit;               // no reference holds any piece: none within k
  const std::size_t first = firstOfCheapestPiece(limit);  // 4c
  if (first == 0) return first;
  for (std::size_t c = 1; c < scratch.pieces.size(); ++c) markCandidates(scratch.pieces[c], first);  // 4d
  return firstMarkedPassing(first);                                                                  // 4e
}

// The name under way, its bound and index, its pattern and class counts.
void FirstMatchFinder::Search::takeName(std::string_view query, std::size_t k, const NamePlan& plan) {
  scratch.name = query;
  scratch.bound = k;
  scratch.index = plan.index;
  scratch.pattern.reset(query);
  scratch.bigrams.reset(query);
  scratch.ownCounts = nameClassCounts(query, references.classes());  // n <= 255
}

// Step 4g: the references below `limit` that hold plan.hits pieces of the
// cut in their windows, in index order, through steps 5 to 7: the first
// that passes, or `limit`.
std::size_t FirstMatchFinder::Search::searchCounted(std::size_t limit, const NamePlan& plan) {
  if (scratch.counts.size() == 0) scratch.counts.resize(references.list().size());  // on the first long name
  countPieces(*plan.index, scratch.name, plan.gramLength, *plan.cut, scratch.bound, limit, windowForm, scratch.counts);
  scratch.counts.atLeast(plan.hits, scratch.candidates);
  return firstPassingIn(scratch.candidates.data(), scratch.candidates.size(), limit);
}

// Steps 5 to 7 for list[0, count) (in index order, no repeats), a batch at
// a time: the first that passes, or `otherwise`.
std::size_t FirstMatchFinder::Search::firstPassingIn(const std::uint32_t* list, std::size_t count,
                                                     std::size_t otherwise) {
  for (std::size_t from = 0; from < count; from += kBatch) {
    const std::size_t size = std::min(kBatch, count - from);
    const std::size_t at = firstPassingOf(list + from, size);
    if (at < size) return list[from + at];
  }
  return otherwise;
}

// Step 4a: the pieces of the cut that some reference holds (the cheapest
// first), the pattern and class counts of the name.
void FirstMatchFinder::Search::lookUpPieces(std::string_view query, std::size_t k, const NamePlan& plan) {
  const std::size_t n = query.size();
  const GramIndex& index = *plan.index;
  scratch.pieces.clear();
  // A piece whose gram no reference holds has no candidates.
  for (const Piece& piece : *plan.cut) {
    const std::uint32_t id = index.idOf(query.data() + piece.gramStart, plan.gramLength);
    if (id != GramIndex::kNoGram) scratch.pieces.push_back(LookedUpPiece{piece, id});
  }
  if (scratch.pieces.empty()) return;
  std::size_t cheapest = 0;
  for (std::size_t c = 1; c < scratch.pieces.size(); ++c)
    if (scratch.pieces[c].piece.cost < scratch.pieces[cheapest].piece.cost) cheapest = c;
  std::swap(scratch.pieces[0], scratch.pieces[cheapest]);
  // The entries of every piece lie in one stretch per piece: fetch them all
  // ahead.
  const std::size_t shortest = n - k;
  const std::size_t longest = std::min(n + k, GramIndex::kLongest);
  for (const LookedUpPiece& piece : scratch.pieces) index.prefetchDirectory(piece.gram, shortest, longest);
  takeName(query, k, plan);
  for (const LookedUpPiece& piece : scratch.pieces) index.prefetch(piece.gram, shortest, longest);
}

// Step 4b: the candidates of the piece below `upTo` into listed[0, count),
// in stretch order (by reference length, then index), a reference more
// than once where its gram lies in the window more than once; returns the
// count.
std::size_t FirstMatchFinder::Search::listCandidates(const LookedUpPiece& looked, std::size_t upTo) {
  const std::size_t n = scratch.name.size();
  const std::size_t k = scratch.bound;
  const std::size_t longest = std::min(n + k, GramIndex::kLongest);
  const GramIndex::Stretch stretch = scratch.index->stretch(looked.gram, n - k, longest);
  if (scratch.listed.size() < stretch.count + speedups::kWindowSlack)
    scratch.listed.resize(stretch.count + speedups::kWindowSlack);
  const Piece& piece = looked.piece;
  const GramWindow w = gramWindow(piece, n, k);
  if (w.empty()) return 0;
  return scratch.index->namesInWindow(windowForm, looked.gram, n - k, longest, entryWindowOf(w, upTo),
                                      scratch.listed.data());
}

// Steps 5 to 7 for refs[0, count) (count at most kBatch, in index order,
// no repeats): the place in refs of the first within the bound, or count.
std::size_t FirstMatchFinder::Search::firstPassingOf(const std::uint32_t* refs, std::size_t count) {
  const std::size_t k = scratch.bound;
  if (!references.allCountsPacked()) {
    for (std::size_t c = 0; c < count; ++c) {
      const std::uint32_t ref = refs[c];
      std::uint64_t& known = countsKnown[ref / 64];
      if ((known >> (ref % 64) & 1) != 0) continue;
      references.packCounts(ref);
      known |= std::uint64_t{1} << (ref % 64);
    }
  }
  const std::uint64_t survivors = bagBoundSurvivors(refs, count, references.lengthData(), references.counts(),
                                                    scratch.name.size(), scratch.ownCounts, k);
  for (std::uint64_t left = survivors; left != 0; left &= left - 1)
    speedups::prefetch(references.bytesAt(refs[speedups::lowestSetBit(left)]));
  for (std::uint64_t left = survivors; left != 0; left &= left - 1) {
    const auto c = static_cast<std::size_t>(speedups::lowestSetBit(left));
    const std::string_view text = references.bytesOf(refs[c]);
    if (!scratch.bigrams.exceeds(text, k) && scratch.pattern.bounded(text, k) <= k) return c;
  }
  return count;
}

// Step 4c (the cheapest piece is pieces[0]): its candidates below `limit`,
// in index order, through steps 5 to 7; the first that passes, or `limit`.
// Its candidates are marked in the bitmap and taken from it as in step 4e
// (in index order, each once), which leaves the bitmap clear.
std::size_t FirstMatchFinder::Search::firstOfCheapestPiece(std::size_t limit) {
  markCandidates(scratch.pieces[0], limit);
  return firstMarkedPassing(limit);
}

// Step 4d: sets the bit of every candidate of the piece below `upTo`.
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

// Step 4e: the marked candidates (all below `upTo`), in index order, through
// steps 5 to 7, a batch at a time taken from the bitmap (the words with a
// mark found through markedWords), whose lengths and class counts are
// fetched ahead: each batch is taken before the one before it is tested,
// so that its fetches overlap that test. Returns the first that passes, or
// upTo, and leaves both bitmaps clear for the next query.
std::size_t FirstMatchFinder::Search::firstMarkedPassing(std::size_t upTo) {
  std::uint32_t batches[2][kBatch + 64];
  const std::size_t summaryWords = (upTo + 4095) / 4096;
  const std::uint8_t* const lengths = references.lengthData();
  const PackedClassCounts* const counts = references.counts();
  std::size_t s = 0;
  std::uint64_t pending = summaryWords > 0 ? scratch.markedWords[0] : 0;
  // Takes the next marks (at least kBatch where there are so many left)
  // into `batch`, clearing them; returns how many.
  const auto take = [&](std::uint32_t* batch) {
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
        speedups::prefetch(&counts[ref]);
        speedups::prefetch(&lengths[ref]);
        batch[size++] = ref;
      }
    }
    return size;
  };
  std::size_t current = 0;
  std::size_t size = take(batches[current]);
  while (size > 0) {
    const std::size_t nextSize = take(batches[1 - current]);
    const std::uint32_t* const batch = batches[current];
    for (std::size_t from = 0; from < size; from += kBatch) {
      const std::size_t part = std::min(kBatch, size - from);
      const std::size_t at = firstPassingOf(batch + from, part);
      if (at < part) {
        clearMarks(s, pending, summaryWords);  // the next batch's are clear already
        return batch[from + at];
      }
    }
    current = 1 - current;
    size = nextSize;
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
