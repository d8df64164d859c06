#include "matching/firstMatch.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define FIRSTMATCH_SSE2 1
#endif

// How the first passing reference is found.
//
// The tolerance test passes exactly for distances 0..k, where
// k = largestPassingDistance(n, precision) depends only on the byte length n
// of the card name (see tolerance.cpp). So the question for one card name is:
// the smallest index i with distance(name, references[i]) <= k. Every step
// below either proves that a reference lies above k (so it cannot be the
// answer) or measures it, and a reference is given as the answer only once
// every reference before it has been proved above k, so the answer is the one
// that measuring every reference in turn would give.
//
// 1. Repeated names: the answer depends on the name alone, so it is kept and
//    given again for the same name.
// 2. Identical reference (hash of the names): an identical reference at index
//    j passes (distance 0 <= k whenever k >= 0), so the answer is at most j
//    and only the references before j need looking at. With k = 0 (names of
//    1 to 3 bytes) that first identical reference is the answer.
// 3. Length filter: the distance is never below the difference of the
//    lengths, so a reference whose length differs by more than k is skipped.
// 4. Piece index (names with n + k <= 255, references of up to 255 bytes).
//    Cut the name into k + 1 consecutive pieces P_0..P_k of at least 3 bytes
//    (2 for names of 4, 5 and 8 bytes) starting at p_0..p_k. In an alignment
//    with e <= k edits, let e_j be the edits that fall on piece j and
//    D(i) = e_0 + ... + e_(i-1) - i; D falls by exactly one at a piece
//    without edits, rises or stays otherwise, starts at 0 and ends at
//    e - k - 1 < e - k. At the first i where D(i + 1) < e - k, piece i has no
//    edit, at most i edits lie left of it and at most k - i right of it. So
//    P_i occurs unchanged in the reference at a position q with
//    |q - p_i| <= i and |q - p_i - (m - n)| <= k - i, m being the
//    reference's length: only references holding some piece in its window
//    can pass (pigeonhole filter: Wu and Manber 1992, Baeza-Yates and Navarro
//    1999; the narrowed windows are the multi-match-aware selection of Li,
//    Deng, Wang and Feng, "Pass-Join", VLDB 2012). A piece longer than 3
//    bytes is looked up by its rarest 3-byte gram, which then occurs at the
//    window shifted by the gram's offset.
//    The index holds every 3-byte gram of every reference (and every 2-byte
//    gram of references up to 10 bytes) as (reference, position). Each
//    distinct gram has a dense id (an exact hash table from the gram's bytes
//    to the id); its entries are ordered by reference length and then index,
//    and a directory row per gram gives where each length starts. Among the
//    cuts of the name, a dynamic programme picks the one whose grams are
//    rarest, weighed by the width of each window. Each piece then reads, per
//    reference length within k, one run of its gram's entries, up to the
//    current limit (the runs are in index order), keeping the entries whose
//    position lies in the window.
//    The piece with the fewest expected candidates goes first: its
//    candidates are sorted and tested in index order (steps 5 and 6); the
//    first that passes, at j, bounds the answer as in step 2, and every
//    candidate of that piece before j has been proved above k. The other
//    pieces then read only entries below j, their candidates become bits of
//    a bitmap over the references, read back in index order; the first that
//    passes steps 5 and 6 is the answer, else j. So every reference before
//    the answer is either no candidate (proved above k by the pigeonhole
//    argument) or tested.
// 5. Bag bound: the distance is at least max(n, m) minus the number of bytes
//    the two strings share as multisets (each edit fixes at most one unshared
//    byte), and merging bytes into 32 classes (c & 31) only raises the shared
//    count, so max(n, m) - shared > k proves the distance above k (Bartolini,
//    Ciaccia and Patella, "String matching with metric trees using an
//    approximate distance", SPIRE 2002). A reference keeps its class counts
//    in 4 bits each, 15 standing for "15 or more"; for such a class the
//    card name's own count is taken as the smaller one, which is at least the
//    true smaller count, so the shared count is still never too low and the
//    bound never too high.
// 6. Measuring: the bounded bit-parallel distance of levenshtein.cpp with
//    bound k, which stops as soon as the distance is known to exceed k and
//    computes only the band of the table that a path of at most k edits can
//    reach. It returns the exact distance whenever that is at most k.
// Longer names, lists of fewer than 64 references, and names whose pieces
// cannot be cut, go through the references in order with steps 2, 3 and 6.

namespace {

constexpr std::size_t kIndexedLength = 255;                // positions and lengths fit a byte
constexpr std::size_t kShortLength = 10;                   // 2-byte grams are kept for references up to this length
constexpr std::size_t kCachedLength = 4096;                // longer names are not remembered
constexpr std::size_t kMaxIndexed = std::size_t{1} << 24;  // reference indices fit 24 bits
constexpr std::uint32_t kNoAnswer = 0xfffffffe;            // a remembered `none`
constexpr std::uint32_t kNoGram = 0xffffffff;              // no gram has this key or id

inline std::uint32_t gramAt(const char* s, std::size_t length) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < length; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return v;
}

// 3-byte grams are their bytes (24 bits); 2-byte grams are told apart by bit 24.
inline std::uint32_t gramKey(const char* s, std::size_t length) {
  return length == 3 ? gramAt(s, 3) : gramAt(s, 2) | (std::uint32_t{1} << 24);
}

inline std::uint32_t slotHash(std::uint32_t key, unsigned shift) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift);
}

// Class counts of a name: bytes merged into 32 classes (c & 31).
void countClasses(std::string_view s, unsigned (&count)[32]) {
  for (unsigned& c : count) c = 0;
  for (const char c : s) ++count[static_cast<unsigned char>(c) & 31];
}

// The own name's counts as bytes (at most 255: names of the index have at
// most 255 bytes), in the order the packed counts unpack to: classes
// 0..15, then 16..31.
struct OwnCounts {
  alignas(16) std::uint8_t count[32];
};

// Bytes that the two strings have in common by class, at least: the sum over
// the classes of the smaller count, where a packed count of 15 (15 or more)
// counts as the own count.
template <typename Packed>
unsigned sharedBytes(const OwnCounts& own, const Packed& ref) {
#ifdef FIRSTMATCH_SSE2
  const __m128i packed = _mm_load_si128(reinterpret_cast<const __m128i*>(ref.packed));
  const __m128i nibble = _mm_set1_epi8(0x0f);
  __m128i lo = _mm_and_si128(packed, nibble);
  __m128i hi = _mm_and_si128(_mm_srli_epi16(packed, 4), nibble);
  lo = _mm_or_si128(lo, _mm_cmpeq_epi8(lo, nibble));  // 15 becomes 255
  hi = _mm_or_si128(hi, _mm_cmpeq_epi8(hi, nibble));
  lo = _mm_min_epu8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(own.count)));
  hi = _mm_min_epu8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(own.count + 16)));
  const __m128i sums = _mm_add_epi64(_mm_sad_epu8(lo, _mm_setzero_si128()), _mm_sad_epu8(hi, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
  unsigned shared = 0;
  for (std::size_t c = 0; c < 32; ++c) {
    const unsigned packed = c < 16 ? ref.packed[c] & 15U : ref.packed[c - 16] >> 4;
    shared += packed == 15 ? own.count[c] : std::min<unsigned>(own.count[c], packed);
  }
  return shared;
#endif
}

inline int lowestBit(std::uint64_t bits) {
#if defined(__GNUC__)
  return __builtin_ctzll(bits);
#else
  int i = 0;
  while ((bits & 1) == 0) {
    bits >>= 1;
    ++i;
  }
  return i;
#endif
}

}  // namespace

FirstMatchFinder::FirstMatchFinder(const std::vector<std::string>& references_, Precision precision_)
    : references(references_), precision(precision_) {
  lengths.reserve(references.size());
  firstExact.reserve(references.size());
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::size_t length = references[i].size();
    lengths.push_back(
        static_cast<std::uint32_t>(std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max())));
    // Keeps the first of equal names. A name too long for the table only
    // loses the shortcut.
    if (NameTable::fits(references[i], i)) firstExact.insert(references[i], NameTable::hashOf(references[i]), i);
  }
  buildIndex();
  seen.assign(references.size() / 64 + 1, 0);
}

std::uint32_t FirstMatchFinder::gramId(std::uint32_t key) const {
  if (gramSlots.empty()) return kNoGram;
  const std::size_t mask = gramSlots.size() - 1;
  for (std::size_t s = slotHash(key, gramShift);; s = (s + 1) & mask) {
    const GramSlot& slot = gramSlots[s];
    if (slot.key == key) return slot.id;
    if (slot.key == kNoGram) return kNoGram;
  }
}

std::uint32_t FirstMatchFinder::addGram(std::uint32_t key) {
  const std::size_t mask = gramSlots.size() - 1;
  for (std::size_t s = slotHash(key, gramShift);; s = (s + 1) & mask) {
    GramSlot& slot = gramSlots[s];
    if (slot.key == key) return slot.id;
    if (slot.key == kNoGram) {
      slot = GramSlot{key, static_cast<std::uint32_t>(grams.size())};
      grams.push_back(GramInfo{0, 0, 0, 0});
      if (2 * grams.size() > gramSlots.size()) growGramTable();
      return static_cast<std::uint32_t>(grams.size() - 1);
    }
  }
}

void FirstMatchFinder::growGramTable() {
  std::vector<GramSlot> old(2 * gramSlots.size(), GramSlot{kNoGram, 0});
  old.swap(gramSlots);
  --gramShift;
  const std::size_t mask = gramSlots.size() - 1;
  for (const GramSlot& slot : old) {
    if (slot.key == kNoGram) continue;
    std::size_t s = slotHash(slot.key, gramShift);
    while (gramSlots[s].key != kNoGram) s = (s + 1) & mask;
    gramSlots[s] = slot;
  }
}

void FirstMatchFinder::buildIndex() {
  if (references.size() < 64 || references.size() >= kMaxIndexed) return;  // every query scans
  std::size_t arenaSize = 0;
  std::size_t entryCount = 0;
  // Indexed references by length, each length in index order.
  std::vector<std::uint32_t> byLength(kIndexedLength + 2, 0);
  for (const std::string& ref : references) {
    if (ref.size() > kIndexedLength) continue;
    ++byLength[ref.size() + 1];
    arenaSize += ref.size();
    if (ref.size() >= 3) entryCount += ref.size() - 2;
    if (ref.size() >= 2 && ref.size() <= kShortLength) entryCount += ref.size() - 1;
  }
  if (arenaSize + entryCount > std::numeric_limits<std::uint32_t>::max() / 2) return;
  for (std::size_t m = 1; m < byLength.size(); ++m) byLength[m] += byLength[m - 1];
  std::vector<std::uint32_t> order(byLength.back());
  for (std::size_t i = 0; i < references.size(); ++i)
    if (references[i].size() <= kIndexedLength) order[byLength[references[i].size()]++] = static_cast<std::uint32_t>(i);

  arenaStart.resize(references.size() + 1);
  shortLengths.assign(references.size(), 0);
  classCounts.resize(references.size());
  arena.reserve(arenaSize);
  for (std::size_t i = 0; i < references.size(); ++i) {
    arenaStart[i] = static_cast<std::uint32_t>(arena.size());
    const std::string& ref = references[i];
    if (ref.size() > kIndexedLength) continue;
    arena += ref;
    shortLengths[i] = static_cast<std::uint8_t>(ref.size());
    unsigned count[32];
    countClasses(ref, count);
    ClassCounts& packed = classCounts[i];
    for (std::size_t c = 0; c < 16; ++c)
      packed.packed[c] = static_cast<std::uint8_t>(std::min(count[c], 15U) | std::min(count[c + 16], 15U) << 4);
  }
  arenaStart[references.size()] = static_cast<std::uint32_t>(arena.size());

  // Every gram of every indexed reference, references in order of length,
  // then index, so that every gram's entries come in that order.
  // (Read from the arena: compact, where the list's own strings lie scattered.)
  auto forEachGram = [&](auto&& visit) {
    for (const std::uint32_t i : order) {
      const char* ref = arena.data() + arenaStart[i];
      const std::size_t m = shortLengths[i];
      for (std::size_t q = 0; q + 3 <= m; ++q) visit(gramKey(ref + q, 3), i, q, m);
      if (m <= kShortLength)
        for (std::size_t q = 0; q + 2 <= m; ++q) visit(gramKey(ref + q, 2), i, q, m);
    }
  };
  gramSlots.assign(4096, GramSlot{kNoGram, 0});
  gramShift = 64 - 12;
  // The id of each entry, kept as 16 bits while ids fit, else looked up again.
  std::vector<std::uint16_t> idOfEntry;
  idOfEntry.reserve(entryCount);
  bool idsKept = true;
  forEachGram([&](std::uint32_t key, std::uint32_t, std::size_t, std::size_t m) {
    const std::uint32_t id = addGram(key);
    GramInfo& gram = grams[id];
    if (gram.total++ == 0) gram.shortest = static_cast<std::uint8_t>(m);
    gram.longest = static_cast<std::uint8_t>(m);
    if (id > 0xffff) idsKept = false;
    if (idsKept) idOfEntry.push_back(static_cast<std::uint16_t>(id));
  });
  // Rows of the directory and places of the entries.
  std::vector<std::uint32_t> next(grams.size());
  std::vector<std::uint16_t> lastLength(grams.size());
  std::uint32_t rows = 0;
  std::uint32_t placed = 0;
  for (std::size_t id = 0; id < grams.size(); ++id) {
    GramInfo& gram = grams[id];
    gram.row = rows;
    rows += gram.longest - gram.shortest + 2u;
    next[id] = placed;
    placed += gram.total;
    lastLength[id] = static_cast<std::uint16_t>(gram.shortest - 1);  // shortest >= 2
  }
  directory.resize(rows);
  entries.resize(placed);
  std::size_t t = 0;
  forEachGram([&](std::uint32_t key, std::uint32_t i, std::size_t q, std::size_t m) {
    const std::uint32_t id = idsKept ? idOfEntry[t++] : gramId(key);
    if (lastLength[id] != m) {
      const GramInfo& gram = grams[id];
      for (std::size_t length = lastLength[id] + 1u; length <= m; ++length)
        directory[gram.row + length - gram.shortest] = next[id];
      lastLength[id] = static_cast<std::uint16_t>(m);
    }
    entries[next[id]++] = i << 8 | static_cast<std::uint32_t>(q);
  });
  for (std::size_t id = 0; id < grams.size(); ++id) {
    const GramInfo& gram = grams[id];
    directory[gram.row + gram.longest - gram.shortest + 1u] = next[id];
  }
}

std::size_t FirstMatchFinder::find(std::string_view name) {
  if (references.empty()) return none;
  if (name.size() > kCachedLength) return search(name);
  const std::uint64_t hash = NameTable::hashOf(name);
  if (const std::uint32_t* known = answers.find(name, hash)) return *known == kNoAnswer ? none : *known;
  const std::size_t answer = search(name);
  if (answer == none || NameTable::fits(name, answer))
    answers.insert(answerNames.keep(name), hash, answer == none ? kNoAnswer : answer);
  return answer;
}

std::size_t FirstMatchFinder::search(std::string_view name) {
  const std::int64_t largest = largestPassingDistance(name.size(), precision);
  if (largest < 0) return none;
  const auto bound = static_cast<std::size_t>(largest);
  const std::uint32_t* exact = firstExact.find(name, NameTable::hashOf(name));
  const std::size_t limit = exact == nullptr ? references.size() : *exact;
  if (bound == 0 || limit == 0) return limit == references.size() ? none : limit;

  const std::size_t found = !grams.empty() && name.size() + bound <= kIndexedLength ? searchIndex(name, bound, limit)
                                                                                    : scanAll(name, bound, limit);
  return found == references.size() ? none : found;
}

std::size_t FirstMatchFinder::scanAll(std::string_view name, std::size_t bound, std::size_t limit) {
  pattern.reset(name);
  const std::size_t n = name.size();
  for (std::size_t i = 0; i < limit; ++i) {
    const std::size_t m = lengths[i] == std::numeric_limits<std::uint32_t>::max() ? references[i].size() : lengths[i];
    if ((m > n ? m - n : n - m) > bound) continue;
    if (pattern.bounded(references[i], bound) <= bound) return i;
  }
  return limit;
}

std::size_t FirstMatchFinder::searchIndex(std::string_view name, std::size_t bound, std::size_t limit) {
  const std::size_t n = name.size();
  const std::size_t pieces = bound + 1;
  // Pieces of at least 3 bytes where the name is long enough, else of 2
  // (names of 4, 5 and 8 bytes, whose references are all short).
  const std::size_t g = 3 * pieces <= n ? 3 : 2;
  if (g == 2 && (2 * pieces > n || n + bound > kShortLength)) return scanAll(name, bound, limit);
  const std::size_t longest = g + 2;  // piece lengths g..g+2

  // The gram at each position of the name, and how often it occurs.
  std::uint32_t idAt[kIndexedLength];
  std::uint32_t countAt[kIndexedLength];
  for (std::size_t p = 0; p + g <= n; ++p) {
    const std::uint32_t id = gramId(gramKey(name.data() + p, g));
    idAt[p] = id;
    countAt[p] = id == kNoGram ? 0 : grams[id].total;
  }
  // Each piece is looked up by its rarest gram.
  auto rarest = [&](std::size_t start, std::size_t length) {
    std::size_t best = start;
    for (std::size_t p = start + 1; p + g <= start + length; ++p)
      if (countAt[p] < countAt[best]) best = p;
    return best;
  };

  // Choose the cut into `pieces` pieces whose grams occur least often, each
  // weighed by the number of positions its window allows:
  // cover[j * (n + 1) + p] is the least total for covering the first p bytes
  // with j pieces; coverStep the length of the last piece.
  constexpr std::uint64_t kUnreachable = std::numeric_limits<std::uint64_t>::max();
  cover.assign((pieces + 1) * (n + 1), kUnreachable);
  coverStep.assign((pieces + 1) * (n + 1), 0);
  cover[0] = 0;
  for (std::size_t j = 1; j <= pieces; ++j) {
    const std::uint64_t window = 2 * std::min(j - 1, bound - (j - 1)) + 1;
    for (std::size_t p = g * j; p <= std::min(n, longest * j); ++p) {
      std::uint64_t best = kUnreachable;
      std::uint8_t step = 0;
      for (std::size_t length = g; length <= longest && length <= p; ++length) {
        const std::uint64_t before = cover[(j - 1) * (n + 1) + p - length];
        if (before == kUnreachable) continue;
        const std::uint64_t total = before + countAt[rarest(p - length, length)] * window;
        if (total < best) {
          best = total;
          step = static_cast<std::uint8_t>(length);
        }
      }
      cover[j * (n + 1) + p] = best;
      coverStep[j * (n + 1) + p] = step;
    }
  }
  if (cover[pieces * (n + 1) + n] == kUnreachable) return scanAll(name, bound, limit);

  // The pieces as cut, each with its window radius on the left (i) and the
  // offset of the gram it is looked up by.
  struct Piece {
    std::size_t start, length, gramStart, cost;
    std::int64_t left;
    std::uint32_t id;
  };
  Piece cut[kIndexedLength];
  std::size_t cutCount = 0;
  std::size_t end = n;
  for (std::size_t j = pieces; j >= 1; --j) {
    const std::size_t length = coverStep[j * (n + 1) + end];
    end -= length;
    const std::size_t gramStart = rarest(end, length);
    if (idAt[gramStart] == kNoGram) continue;  // no reference holds the piece
    const std::size_t window = 2 * std::min(j - 1, bound - (j - 1)) + 1;
    cut[cutCount++] =
        Piece{end, length, gramStart, countAt[gramStart] * window, static_cast<std::int64_t>(j - 1), idAt[gramStart]};
  }

  pattern.reset(name);
  unsigned count[32];
  countClasses(name, count);
  OwnCounts own;
  for (std::size_t c = 0; c < 32; ++c) own.count[c] = static_cast<std::uint8_t>(count[c]);  // n <= 255

  // Candidates of a piece i (starting at p, looked up by its gram at offset
  // o): for each reference length m within the bound, the entries of its
  // gram for that length whose position lies in the window [p - i, p + i]
  // and [p + (m - n) - (k - i), p + (m - n) + (k - i)], shifted by o. Those
  // below `upTo` become bits of `seen`.
  const auto k = static_cast<std::int64_t>(bound);
  const auto nn = static_cast<std::int64_t>(n);
  const std::int64_t mLow = nn - k;  // at least g, as the pieces fit
  const std::int64_t mHigh = std::min<std::int64_t>(nn + k, static_cast<std::int64_t>(kIndexedLength));
  // `onEntry(entry, inWindow)` for each entry of the runs below upTo.
  auto forEachEntry = [&](const Piece& piece, std::size_t upTo, auto&& onEntry) {
    const auto entryEnd = static_cast<std::uint32_t>(upTo << 8);
    const GramInfo& gram = grams[piece.id];
    const auto p = static_cast<std::int64_t>(piece.start);
    const std::int64_t i = piece.left;
    const auto o = static_cast<std::int64_t>(piece.gramStart - piece.start);
    const std::uint32_t* row = directory.data() + gram.row - gram.shortest;
    for (std::int64_t m = std::max<std::int64_t>(mLow, gram.shortest); m <= std::min<std::int64_t>(mHigh, gram.longest);
         ++m) {
      const std::int64_t low = std::max({p - i, p + m - nn - k + i, std::int64_t{0}});
      const std::int64_t high = std::min({p + i, p + m - nn + k - i, m - static_cast<std::int64_t>(piece.length)});
      if (low > high) continue;
      const auto windowLow = static_cast<std::uint32_t>(low + o);
      const auto width = static_cast<std::uint32_t>(high - low);
      const std::uint32_t stop = row[m + 1];
      for (std::uint32_t e = row[m]; e < stop; ++e) {
        const std::uint32_t entry = entries[e];
        if (entry >= entryEnd) break;
        // Branch-free: whether the position lies in the window is unpredictable.
        onEntry(entry, ((entry & 0xff) - windowLow) <= width ? 1U : 0U);
      }
    }
  };
  std::uint64_t* const seenBits = seen.data();
  auto gather = [&](const Piece& piece, std::size_t upTo) {
    forEachEntry(piece, upTo, [&](std::uint32_t entry, unsigned inWindow) {
      const std::uint32_t ref = entry >> 8;
      seenBits[ref / 64] |= std::uint64_t{inWindow} << (ref % 64);
    });
  };
#ifdef FIRSTMATCH_SSE2
  // The entries of every piece, for all lengths within the bound, lie in one
  // stretch per piece: fetch them all ahead.
  for (std::size_t c = 0; c < cutCount; ++c) {
    const GramInfo& gram = grams[cut[c].id];
    const std::int64_t from = std::max<std::int64_t>(mLow, gram.shortest);
    const std::int64_t to = std::min<std::int64_t>(mHigh, gram.longest);
    if (from > to) continue;
    const std::uint32_t* row = directory.data() + gram.row - gram.shortest;
    const char* first = reinterpret_cast<const char*>(entries.data() + row[from]);
    const char* last = reinterpret_cast<const char*>(entries.data() + row[to + 1]);
    for (const char* at = first; at < last; at += 64) _mm_prefetch(at, _MM_HINT_T0);
  }
#endif
  auto passes = [&](std::size_t ref) {
    const std::size_t m = shortLengths[ref];
    if (std::max(n, m) - sharedBytes(own, classCounts[ref]) > bound) return false;
    return pattern.bounded(std::string_view(arena.data() + arenaStart[ref], m), bound) <= bound;
  };

  // Tests the candidates below `upTo` in index order and clears their bits:
  // a batch at a time taken from the bitmap, whose class counts are fetched
  // ahead. Returns the first that passes, or upTo.
  auto test = [&](std::size_t upTo) {
    const std::size_t words = (upTo + 63) / 64;
    constexpr std::size_t kBatch = 32;
    std::uint32_t batch[kBatch + 64];
    for (std::size_t w = 0; w < words;) {
      std::size_t size = 0;
      for (; w < words && size < kBatch; ++w) {
        std::uint64_t bits = seen[w];
        if (bits == 0) continue;
        seen[w] = 0;
        for (; bits != 0; bits &= bits - 1) {
          const auto ref = static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(lowestBit(bits)));
#ifdef FIRSTMATCH_SSE2
          _mm_prefetch(reinterpret_cast<const char*>(&classCounts[ref]), _MM_HINT_T0);
#endif
          batch[size++] = ref;
        }
      }
      for (std::size_t c = 0; c < size; ++c) {
        // batch[0, size) was written just above; cppcheck does not follow
        // the count through the loops.
        // cppcheck-suppress uninitvar
        const std::size_t ref = batch[c];
        if (passes(ref)) {
          for (; w < words; ++w) seen[w] = 0;  // leave the bitmap clear for the next query
          return ref;
        }
      }
    }
    return upTo;
  };

  // First the cheapest piece alone: a passing candidate among its few
  // candidates bounds the answer, and the other pieces then read their
  // entries only below it. Every candidate below that bound is tested,
  // in index order, by one step or the other.
  if (cutCount == 0) return limit;
  std::size_t cheapest = 0;
  for (std::size_t c = 1; c < cutCount; ++c)
    if (cut[c].cost < cut[cheapest].cost) cheapest = c;
  // Its candidates are few: listed, sorted and tested without the bitmap.
  if (firstPiece.size() < grams[cut[cheapest].id].total) firstPiece.resize(grams[cut[cheapest].id].total);
  std::size_t listed = 0;
  forEachEntry(cut[cheapest], limit, [&](std::uint32_t entry, unsigned inWindow) {
    firstPiece[listed] = entry >> 8;
    listed += inWindow;
  });
  std::sort(firstPiece.begin(), firstPiece.begin() + static_cast<std::ptrdiff_t>(listed));
  std::size_t first = limit;
  for (std::size_t c = 0; c < listed; ++c)
    if ((c == 0 || firstPiece[c] != firstPiece[c - 1]) && passes(firstPiece[c])) {
      first = firstPiece[c];
      break;
    }
  if (first == 0) return first;
  for (std::size_t c = 0; c < cutCount; ++c)
    if (c != cheapest) gather(cut[c], first);
  const std::size_t found = test(first);
  return found;
}
