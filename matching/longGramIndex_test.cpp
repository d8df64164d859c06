#include "matching/longGramIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/model/plainModel.h"
#include "tests/support/cutChecks.h"
#include "tests/support/engineShortcuts.h"
#include "tests/support/lists.h"
#include "tests/support/randomName.h"

namespace {

// A near copy of `s` by `edits` substitutions, insertions and deletions
// over 4 letters, at random or crowded into its first or last 2 * edits
// bytes.
std::string edited(std::mt19937& rng, std::string s, std::size_t edits) {
  const std::size_t where = rng() % 3;
  const std::size_t span = std::min(s.size(), 2 * edits);
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t size = s.size();
    const std::size_t at = where == 0 || span == 0 ? rng() % (size + 1)
                           : where == 1            ? rng() % span
                                                   : size - std::min(size, 1 + rng() % span);
    switch (rng() % 3) {
      case 0:
        if (at < size) s[at] = static_cast<char>('a' + rng() % 4);
        break;
      case 1: s.insert(std::min(at, size), 1, static_cast<char>('a' + rng() % 4)); break;
      default:
        if (at < size) s.erase(at, 1);
        break;
    }
  }
  return s;
}

}  // namespace

TEST(LongGramIndex, CountsAsThePlainVersionPast255Bytes) {
  // Names of 200 to 700 bytes over 4 letters, references of near copies
  // (within k and beyond, the edits at random or crowded at one end) and
  // random names of the lengths around, the index over lengths from
  // anywhere below to anywhere above the name's, limits anywhere: the
  // counts are the plain version's over the lengths both the index and the
  // asked range hold, and every reference within k there counts at least
  // the hits the cut promises.
  std::mt19937 rng(2727);
  GramCounts counts;
  CutScratch scratch;
  std::vector<std::uint32_t> countAt;
  LongCountWork work;
  std::vector<Piece> cut;
  std::vector<std::uint32_t> passing;
  std::size_t reached = 0;
  for (int round = 0; round < 24; ++round) {
    const std::size_t n = 200 + rng() % 501;
    const auto k = static_cast<std::size_t>(largestPassingDistance(n, 0.2675F));
    const std::string name = randomName(rng, n, 4);
    std::vector<std::string> references;
    for (int r = 0; r < 60; ++r)
      references.push_back(rng() % 3 == 0 ? randomName(rng, n - k - 5 + rng() % (2 * k + 11), 4)
                                          : edited(rng, name, rng() % (2 * k + 1)));
    const ReferenceList list = referenceListOf(references);
    const std::size_t shortest = rng() % 4 == 0 ? n - k + rng() % k : n - k - rng() % 10;
    const std::size_t longest = rng() % 4 == 0 ? n + rng() % k : n + k + rng() % 10;
    LongGramIndex index;
    ASSERT_TRUE(index.build(list, shortest, longest));
    // Every gram's total is its number of places in the references held.
    for (std::size_t p = 0; p + 3 <= n; p += 7) {
      std::uint32_t places = 0;
      for (const std::string& reference : references) {
        if (reference.size() < shortest || reference.size() > longest) continue;
        for (std::size_t q = 0; q + 3 <= reference.size(); ++q) places += reference.compare(q, 3, name, p, 3) == 0;
      }
      const std::uint32_t id = index.idOf(name.data() + p);
      ASSERT_EQ(places, id == LongGramIndex::kNoGram ? 0U : index.total(id)) << "round " << round;
    }
    const std::size_t hits = chooseLongCut(index, name, k, 1 + rng() % (k / 5 + 1), scratch, countAt, cut);
    ASSERT_NE(0U, hits);
    ASSERT_EQ(k + hits, cut.size());
    const std::size_t from = n - k + (rng() % 3 == 0 ? rng() % k : 0);
    const std::size_t to = n + k - (rng() % 3 == 0 ? rng() % k : 0);
    counts.resize(round % 2 == 0 ? references.size() : 40 * references.size());
    const std::size_t upTo = rng() % 4 == 0 ? rng() % references.size() : references.size();
    countLongPieces(index, name, cut, k, from, to, upTo, counts, work);
    const std::vector<std::size_t> plain =
        plainPieceCounts(references, name, 3, cut, k, std::max(from, shortest), std::min(to, longest), upTo);
    for (std::uint32_t r = 0; r < references.size(); ++r) {
      ASSERT_EQ(plain[r], counts.countOf(r)) << "round " << round << " reference " << r;
      const std::size_t m = references[r].size();
      if (r < upTo && m >= std::max(from, shortest) && m <= std::min(to, longest) &&
          plainmodel::fullTableDistance(name, references[r]) <= static_cast<int>(k)) {
        EXPECT_GE(plain[r], hits) << "round " << round << " reference " << r;
        ++reached;
      }
    }
    counts.atLeast(hits, passing);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t r = 0; r < references.size(); ++r)
      if (plain[r] >= hits) expected.push_back(r);
    EXPECT_EQ(expected, passing);
    counts.clear();
  }
  EXPECT_GT(reached, 200U);  // the threshold was tried on many references within k
}
