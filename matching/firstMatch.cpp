#include "matching/firstMatch.h"

#include <algorithm>
#include <limits>

// How the first passing reference is found.
//
// The tolerance test passes exactly for distances 0..k, where
// k = largestPassingDistance(n, precision) depends only on the byte length n
// of the card name (see tolerance.cpp). So the question for one card name is:
// the smallest index i with distance(name, references[i]) <= k. Every step
// below either proves that a reference is at a distance above k (and so
// cannot be the answer) or measures it, always in index order, so the answer
// is the same as that of measuring every reference in turn.
//
// 1. Repeated names: the answer depends on the name only, so it is kept and
//    given again for the same name.
// 2. Identical reference: an identical reference at index j passes (distance
//    0 <= k whenever k >= 0), so the answer is at most j; only the
//    references before j need looking at. With k = 0 (names of 1 to 3 bytes)
//    that first identical reference is the answer.
// 3. Length filter: the distance is never below the difference of the
//    lengths, so a reference whose length differs by more than k is skipped.
// 4. Piece index (names of up to about 200 bytes). Cut the name into k + 1
//    consecutive pieces P_0..P_k, each 2 to 4 bytes, starting at p_0..p_k.
//    An alignment with at most k edits leaves at least one piece without an
//    edit, and (taking the left-most piece where the running count of edits
//    reaches its budget) one piece P_i such that at most i edits fall left
//    of it and at most k - i right of it. That piece then occurs unchanged in
//    the reference at a position q with |q - p_i| <= i and
//    |q - p_i - (m - n)| <= k - i, m being the reference's length
//    (pigeonhole filter: Wu and Manber 1992, Baeza-Yates and Navarro 1999;
//    the position window is the multi-match-aware selection of Li, Deng,
//    Wang and Feng, "Pass-Join", VLDB 2012). So only references that hold
//    some piece at such a position can pass. The index lists, per bucket of
//    grams (a gram of 2 bytes has a bucket of its own; grams of 3 and 4 bytes
//    are hashed, so a bucket may hold other grams too, which only adds
//    candidates), every occurrence (reference, position, length) in
//    reference order. Among all ways to cut the name, the one whose buckets
//    hold the fewest entries is chosen (dynamic programme over the cut
//    points). The candidates below the limit of step 2 are gathered, sorted,
//    and measured in index order; the first that passes is the answer.
// 5. Measuring: the bounded bit-parallel distance of levenshtein.cpp with
//    bound k, which stops as soon as the distance is known to exceed k and
//    touches only the band of the table that a path of at most k edits can
//    reach. It returns the exact distance whenever that is at most k.
// Longer names, and lists too short to be worth it, go through the
// references in order with steps 2, 3 and 5 alone.

namespace {

constexpr std::size_t kIndexedLength = 255;  // positions and lengths fit a byte
constexpr std::size_t kPairBuckets = 65536;  // one per 2-byte gram
constexpr std::size_t kCachedLength = 4096;  // longer names are not remembered

inline std::uint32_t gramBytes(const char* s, std::size_t length) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < length; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return v;
}

inline std::size_t bucketOf(const char* s, std::size_t length, std::uint32_t hashMask) {
  const std::uint32_t v = gramBytes(s, length);
  if (length == 2) return v;
  const std::uint64_t key = (static_cast<std::uint64_t>(length) << 32) | v;
  const std::uint64_t h = key * 0x9E3779B97F4A7C15ULL;
  return kPairBuckets + static_cast<std::size_t>((h >> 32) & hashMask);
}

}  // namespace

FirstMatchFinder::FirstMatchFinder(const std::vector<std::string>& references_, Precision precision_)
    : references(references_), precision(precision_) {
  lengths.reserve(references.size());
  firstExact.reserve(references.size());
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::size_t length = references[i].size();
    lengths.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max())));
    firstExact.emplace(references[i], i);  // keeps the first of equal names
  }
  buildIndex();
  seen.assign(references.size(), 0);
}

void FirstMatchFinder::buildIndex() {
  std::size_t hashedEntries = 0;
  for (const std::string& ref : references) {
    if (ref.size() > kIndexedLength) continue;
    for (std::size_t length = 3; length <= 4; ++length)
      if (ref.size() >= length) hashedEntries += ref.size() - length + 1;
  }
  std::size_t hashBuckets = 1024;
  while (hashBuckets < hashedEntries / 2) hashBuckets *= 2;
  hashMask = static_cast<std::uint32_t>(hashBuckets - 1);

  // Counting pass, then filling pass in reference order.
  std::vector<std::uint32_t> start(kPairBuckets + hashBuckets + 1, 0);
  auto forEachGram = [&](auto&& visit) {
    for (std::size_t i = 0; i < references.size(); ++i) {
      const std::string& ref = references[i];
      if (ref.size() > kIndexedLength) continue;
      for (std::size_t q = 0; q + 2 <= ref.size(); ++q)
        for (std::size_t length = 2; length <= 4 && q + length <= ref.size(); ++length)
          visit(bucketOf(ref.data() + q, length, hashMask), i, q, ref.size());
    }
  };
  forEachGram([&](std::size_t bucket, std::size_t, std::size_t, std::size_t) { ++start[bucket + 1]; });
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  entryReference.resize(start.back());
  entryPlace.resize(start.back());
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  forEachGram([&](std::size_t bucket, std::size_t i, std::size_t q, std::size_t m) {
    const std::uint32_t e = fill[bucket]++;
    entryReference[e] = static_cast<std::uint32_t>(i);
    entryPlace[e] = static_cast<std::uint16_t>(q | (m << 8));
  });
  bucketStart = std::move(start);
}

std::size_t FirstMatchFinder::find(std::string_view name) {
  if (name.size() > kCachedLength) return search(name);
  const auto known = answers.find(std::string(name));
  if (known != answers.end()) return known->second;
  const std::size_t answer = search(name);
  answers.emplace(std::string(name), answer);
  return answer;
}

std::size_t FirstMatchFinder::search(std::string_view name) {
  const std::int64_t largest = largestPassingDistance(name.size(), precision);
  if (largest < 0) return none;
  const auto bound = static_cast<std::size_t>(largest);
  const auto exact = firstExact.find(name);
  const std::size_t limit = exact == firstExact.end() ? references.size() : exact->second;
  if (bound == 0 || limit == 0) return limit == references.size() ? none : limit;

  std::size_t found = limit;
  if (name.size() + bound <= kIndexedLength && 2 * (bound + 1) <= name.size() && references.size() >= 64)
    found = searchIndex(name, bound, limit);
  else
    found = scanAll(name, bound, limit);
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

  // Choose the cut into `pieces` pieces of 2..4 bytes whose buckets hold the
  // fewest entries: cover[j * (n + 1) + p] is the least total for covering
  // the first p bytes with j pieces; coverStep the length of the last piece.
  constexpr std::uint64_t kUnreachable = std::numeric_limits<std::uint64_t>::max();
  cover.assign((pieces + 1) * (n + 1), kUnreachable);
  coverStep.assign((pieces + 1) * (n + 1), 0);
  std::size_t bucketAt[256][3];
  std::uint32_t sizeAt[256][3];
  for (std::size_t p = 0; p + 2 <= n; ++p)
    for (std::size_t length = 2; length <= 4 && p + length <= n; ++length) {
      const std::size_t b = bucketOf(name.data() + p, length, hashMask);
      bucketAt[p][length - 2] = b;
      sizeAt[p][length - 2] = bucketStart[b + 1] - bucketStart[b];
    }
  cover[0] = 0;
  for (std::size_t j = 1; j <= pieces; ++j) {
    // j pieces cover between 2j and 4j bytes.
    for (std::size_t p = 2 * j; p <= std::min(n, 4 * j); ++p) {
      std::uint64_t best = kUnreachable;
      std::uint8_t step = 0;
      for (std::size_t length = 2; length <= 4 && length <= p; ++length) {
        const std::uint64_t before = cover[(j - 1) * (n + 1) + p - length];
        if (before == kUnreachable) continue;
        const std::uint64_t total = before + sizeAt[p - length][length - 2];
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

  if (++queryNumber == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    queryNumber = 1;
  }
  candidates.clear();
  const auto k = static_cast<std::int64_t>(bound);
  const auto nn = static_cast<std::int64_t>(n);
  std::size_t end = n;
  for (std::size_t j = pieces; j >= 1; --j) {
    const std::size_t length = coverStep[j * (n + 1) + end];
    const std::size_t startByte = end - length;
    end = startByte;
    const auto i = static_cast<std::int64_t>(j - 1);  // pieces to the left of this one
    const auto p = static_cast<std::int64_t>(startByte);
    const std::size_t b = bucketAt[startByte][length - 2];
    for (std::uint32_t e = bucketStart[b]; e < bucketStart[b + 1]; ++e) {
      const std::uint32_t ref = entryReference[e];
      if (ref >= limit) break;
      const std::uint16_t place = entryPlace[e];
      const std::int64_t delta = static_cast<std::int64_t>(place >> 8) - nn;
      if (delta > k || delta < -k) continue;
      const std::int64_t q = place & 0xff;
      if (q < p - i || q > p + i || q < p + delta - (k - i) || q > p + delta + (k - i)) continue;
      if (seen[ref] == queryNumber) continue;
      seen[ref] = queryNumber;
      candidates.push_back(ref);
    }
  }
  std::sort(candidates.begin(), candidates.end());
  pattern.reset(name);
  for (const std::uint32_t ref : candidates)
    if (pattern.bounded(references[ref], bound) <= bound) return ref;
  return limit;
}
