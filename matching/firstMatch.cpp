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
// answer) or measures it, and references are measured in index order, so the
// answer is the one that measuring every reference in turn would give.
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
//    gram of references up to 10 bytes) as (reference, position), in buckets
//    by a hash of the gram, ordered by reference length and then index. A
//    bucket may hold other grams too, which only adds candidates. Among the
//    cuts of the name, a dynamic programme picks the one whose grams are
//    rarest, weighed by the width of each window. Each piece then reads, per
//    reference length within k, a run of its bucket ("stream").
//    The candidates below the limit of step 2 become bits of a bitmap over
//    the references, read back in index order; the first candidate that
//    passes steps 5 and 6 is the answer.
// 5. Bag bound: the distance is at least max(n, m) minus the number of bytes
//    the two strings share as multisets (each edit fixes at most one unshared
//    byte), and merging bytes into 32 classes (c & 31) only raises the shared
//    count, so max(n, m) - shared > k proves the distance above k (Bartolini,
//    Ciaccia and Patella, "String matching with metric trees using an
//    approximate distance", SPIRE 2002).
// 6. Measuring: the bounded bit-parallel distance of levenshtein.cpp with
//    bound k, which stops as soon as the distance is known to exceed k and
//    computes only the band of the table that a path of at most k edits can
//    reach. It returns the exact distance whenever that is at most k.
// Longer names, lists of fewer than 64 references, and names whose pieces
// cannot be cut, go through the references in order with steps 2, 3 and 6.

namespace {

constexpr std::size_t kIndexedLength = 255;  // positions and lengths fit a byte
constexpr std::size_t kShortLength = 10;     // 2-byte grams are kept for references up to this length
constexpr std::size_t kCachedLength = 4096;  // longer names are not remembered
constexpr std::size_t kMaxIndexed = std::size_t{1} << 24;  // reference indices fit 24 bits
constexpr std::uint32_t kNoAnswer = 0xfffffffe;  // a remembered `none`

inline std::uint32_t gramAt(const char* s, std::size_t length) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < length; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return v;
}

template <typename Histogram>
void fillHistogram(Histogram& h, std::string_view s) {
  for (std::uint8_t& c : h.count) c = 0;
  for (const char c : s) {
    std::uint8_t& slot = h.count[static_cast<unsigned char>(c) & 31];
    if (slot < 255) ++slot;  // a guard only: counted names have at most 255 bytes
  }
}

// Bytes that the two strings have in common by class: the sum over the 32
// classes of the smaller count. At least the true number of bytes in common.
template <typename Histogram>
unsigned sharedBytes(const Histogram& a, const Histogram& b) {
#ifdef FIRSTMATCH_SSE2
  const __m128i lo = _mm_min_epu8(_mm_load_si128(reinterpret_cast<const __m128i*>(a.count)),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(b.count)));
  const __m128i hi = _mm_min_epu8(_mm_load_si128(reinterpret_cast<const __m128i*>(a.count + 16)),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(b.count + 16)));
  const __m128i sums = _mm_add_epi64(_mm_sad_epu8(lo, _mm_setzero_si128()), _mm_sad_epu8(hi, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
  unsigned shared = 0;
  for (std::size_t i = 0; i < 32; ++i) shared += std::min(a.count[i], b.count[i]);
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

inline std::uint64_t mix(std::uint64_t key) { return (key ^ (key >> 31)) * 0x9E3779B97F4A7C15ULL; }

unsigned shiftFor(std::size_t slots) {
  unsigned bits = 8;
  while ((std::size_t{1} << bits) < slots) ++bits;
  return 64 - bits;
}

}  // namespace

FirstMatchFinder::FirstMatchFinder(const std::vector<std::string>& references_, Precision precision_)
    : references(references_), precision(precision_) {
  lengths.reserve(references.size());
  firstExact.reserve(references.size());
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::size_t length = references[i].size();
    lengths.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max())));
    // Keeps the first of equal names. A name too long for the table only
    // loses the shortcut.
    if (NameTable::fits(references[i], i)) firstExact.insert(references[i], NameTable::hashOf(references[i]), i);
  }
  buildIndex();
  seen.assign(references.size() / 64 + 1, 0);
}

std::size_t FirstMatchFinder::bucketOf(std::uint32_t gram, std::size_t gramLength) const {
  return static_cast<std::size_t>(mix((static_cast<std::uint64_t>(gramLength) << 32) | gram) >> bucketShift);
}

void FirstMatchFinder::buildIndex() {
  bucketStart.assign(1, 0);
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
  arena.reserve(arenaSize);
  for (std::size_t i = 0; i < references.size(); ++i) {
    arenaStart[i] = static_cast<std::uint32_t>(arena.size());
    if (references[i].size() <= kIndexedLength) arena += references[i];
  }
  arenaStart[references.size()] = static_cast<std::uint32_t>(arena.size());
  histograms.resize(references.size());
  for (std::size_t i = 0; i < references.size(); ++i)
    if (references[i].size() <= kIndexedLength) fillHistogram(histograms[i], references[i]);

  bucketShift = shiftFor(entryCount / 4 + 1);
  std::vector<std::uint32_t> start((std::size_t{1} << (64 - bucketShift)) + 1, 0);
  // References in order of length, then index, so every bucket fills in that order.
  auto forEachGram = [&](auto&& visit) {
    for (const std::uint32_t i : order) {
      const std::string& ref = references[i];
      const std::size_t m = ref.size();
      for (std::size_t q = 0; q + 3 <= m; ++q) visit(bucketOf(gramAt(ref.data() + q, 3), 3), i, q, m);
      if (m <= kShortLength)
        for (std::size_t q = 0; q + 2 <= m; ++q) visit(bucketOf(gramAt(ref.data() + q, 2), 2), i, q, m);
    }
  };
  forEachGram([&](std::size_t bucket, std::uint32_t, std::size_t, std::size_t) { ++start[bucket + 1]; });
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  entries.resize(start.back());
  entryLength.resize(start.back());
  // start[b] advances over bucket b while it is filled, ending at the start
  // of bucket b + 1; one shift then restores the starts.
  forEachGram([&](std::size_t bucket, std::uint32_t i, std::size_t q, std::size_t m) {
    const std::uint32_t e = start[bucket]++;
    entries[e] = i << 8 | static_cast<std::uint32_t>(q);
    entryLength[e] = static_cast<std::uint8_t>(m);
  });
  for (std::size_t b = start.size() - 1; b > 0; --b) start[b] = start[b - 1];
  start[0] = 0;
  bucketStart = std::move(start);
}

std::size_t FirstMatchFinder::find(std::string_view name) {
  if (references.empty()) return none;
  if (name.size() > kCachedLength) return search(name);
  const std::uint64_t hash = NameTable::hashOf(name);
  if (const std::uint32_t* known = answers.find(name, hash))
    return *known == kNoAnswer ? none : *known;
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

  const std::size_t found = bucketStart.size() > 1 && name.size() + bound <= kIndexedLength
                                ? searchIndex(name, bound, limit)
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

  // Occurrences of the gram at each position of the name (its bucket's size).
  std::uint32_t bucketAt[kIndexedLength];
  std::uint32_t countAt[kIndexedLength];
  for (std::size_t p = 0; p + g <= n; ++p) {
    const std::size_t b = bucketOf(gramAt(name.data() + p, g), g);
    bucketAt[p] = static_cast<std::uint32_t>(b);
    countAt[p] = bucketStart[b + 1] - bucketStart[b];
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

  // The streams: for each piece i (from the left, starting at p, looked up
  // by its gram at offset o) and each reference length m within the bound,
  // the entries of its bucket for that length, with the window of gram
  // positions [p - i, p + i] and [p + (m - n) - (k - i), p + (m - n) + (k - i)],
  // shifted by o.
  const auto k = static_cast<std::int64_t>(bound);
  const auto nn = static_cast<std::int64_t>(n);
  const auto mLow = static_cast<std::uint8_t>(std::max<std::int64_t>(nn - k, static_cast<std::int64_t>(g)));
  const auto mHigh = static_cast<std::uint8_t>(std::min<std::int64_t>(nn + k, static_cast<std::int64_t>(kIndexedLength)));
  streams.clear();
  std::size_t end = n;
  for (std::size_t j = pieces; j >= 1; --j) {
    const std::size_t length = coverStep[j * (n + 1) + end];
    end -= length;
    const auto p = static_cast<std::int64_t>(end);
    const auto i = static_cast<std::int64_t>(j - 1);
    const std::size_t gramStart = rarest(end, length);
    const auto o = static_cast<std::int64_t>(gramStart - end);
    const std::size_t b = bucketAt[gramStart];
    const std::uint8_t* first = entryLength.data() + bucketStart[b];
    const std::uint8_t* last = entryLength.data() + bucketStart[b + 1];
    const std::uint8_t* run = std::lower_bound(first, last, mLow);
    while (run != last && *run <= mHigh) {
      const std::int64_t m = *run;
      const std::uint8_t* runEnd = run;
      while (runEnd != last && *runEnd == m) ++runEnd;
      const std::int64_t low = std::max({p - i, p + m - nn - k + i, std::int64_t{0}});
      const std::int64_t high = std::min({p + i, p + m - nn + k - i, m - static_cast<std::int64_t>(length)});
      if (low <= high)
        streams.push_back(Stream{static_cast<std::uint32_t>(run - entryLength.data()),
                                 static_cast<std::uint32_t>(runEnd - entryLength.data()),
                                 static_cast<std::uint32_t>(low + o), static_cast<std::uint32_t>(high + o)});
      run = runEnd;
    }
  }

  // Mark the candidates below the limit as bits of `seen`; reading the set
  // bits back word by word gives them in index order.
  pattern.reset(name);
  Histogram own;
  fillHistogram(own, name);
  const auto entryEnd = static_cast<std::uint32_t>(limit << 8);
  for (const Stream& stream : streams) {
    const std::uint32_t width = stream.high - stream.low;
    for (std::uint32_t e = stream.begin; e < stream.end; ++e) {
      const std::uint32_t entry = entries[e];
      if (entry >= entryEnd) break;
      // Branch-free: whether the position lies in the window is unpredictable.
      const std::uint64_t inWindow = ((entry & 0xff) - stream.low) <= width ? 1 : 0;
      const std::uint32_t ref = entry >> 8;
      seen[ref / 64] |= inWindow << (ref % 64);
    }
  }

  // Measure the candidates in index order, clearing their bits.
  std::size_t found = limit;
  for (std::size_t w = 0; w * 64 < limit; ++w) {
    std::uint64_t bits = seen[w];
    if (bits == 0) continue;
    seen[w] = 0;
    for (; bits != 0 && found == limit; bits &= bits - 1) {
      const std::size_t ref = w * 64 + static_cast<std::size_t>(lowestBit(bits));
      const std::size_t m = lengths[ref];
      if (std::max(n, m) - sharedBytes(own, histograms[ref]) > bound) continue;
      const std::string_view text(arena.data() + arenaStart[ref], arenaStart[ref + 1] - arenaStart[ref]);
      if (pattern.bounded(text, bound) <= bound) found = ref;
    }
    if (found != limit) {
      for (++w; w * 64 < limit; ++w) seen[w] = 0;  // leave the bitmap clear for the next query
      break;
    }
  }
  return found;
}
