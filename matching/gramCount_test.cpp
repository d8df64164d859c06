#include "matching/gramCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/model/plainModel.h"
#include "tests/support/cutChecks.h"
#include "tests/support/nameArena.h"
#include "tests/support/randomName.h"

namespace {

// A near copy of `s` by up to `edits` substitutions, insertions and
// deletions over a small alphabet.
std::string edited(std::mt19937& rng, std::string s, std::size_t edits) {
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 3) {
      case 0:
        if (!s.empty()) s[at] = static_cast<char>('a' + rng() % 4);
        break;
      case 1: s.insert(at, 1, static_cast<char>('a' + rng() % 4)); break;
      default:
        if (!s.empty()) s.erase(at, 1);
        break;
    }
  }
  return s;
}

}  // namespace

TEST(GramCount, CountsAsThePlainVersionAndReachesTheThreshold) {
  // Names of 12 to 60 bytes over 4 letters, references of near copies
  // (within k and beyond) and random names, cuts of k + 1 up to as many
  // pieces as fit, limits anywhere, room for the references of the index
  // or for many more: the counts are the plain version's,
  // the touched references are those with a count, and every reference
  // within k counts at least pieces - k.
  std::mt19937 rng(27);
  GramCounts counts;
  CutScratch scratch;
  std::vector<Piece> cut;
  std::vector<std::uint32_t> passing;
  std::size_t reached = 0;
  for (int round = 0; round < 100; ++round) {
    const std::size_t n = 12 + rng() % 49;
    const std::size_t k = n / 8 + rng() % (n / 8 + 1);
    const std::string name = randomName(rng, n, 4);
    std::vector<std::string> references;
    for (int r = 0; r < 80; ++r)
      references.push_back(rng() % 3 == 0 ? randomName(rng, n - k + rng() % (2 * k + 1), 4)
                                          : edited(rng, name, rng() % (2 * k + 1)));
    const NameArena arena(references, true);
    GramIndex index;
    // Half the rounds with the entries of names of 32 bytes and more in
    // position blocks (a reference's entries of one gram then apart).
    if (round % 4 < 2) index.setBlocks(GramIndex::Blocks::finest);
    ASSERT_TRUE(index.build(arena.view()));
    const std::size_t g = 3;
    std::vector<std::uint32_t> countAt(n);
    for (std::size_t p = 0; p + g <= n; ++p) {
      const std::uint32_t id = index.idOf(name.data() + p, g);
      countAt[p] = id == GramIndex::kNoGram ? 0 : index.total(id);
    }
    const std::size_t pieces = k + 1 + rng() % (n / g - k);
    if (!chooseCut(n, k, g, countAt.data(), scratch, cut, pieces)) continue;
    ASSERT_EQ(pieces, cut.size());
    // Room for as many references as the index holds (counts read whole),
    // or for many more (read by the references counted).
    counts.resize(round % 2 == 0 ? references.size() : 40 * references.size());
    const std::size_t upTo = rng() % 4 == 0 ? rng() % references.size() : references.size();
    for (const speedups::WindowForm form : {speedups::WindowForm::portable, speedups::fastestWindowForm()}) {
      countPieces(index, name, g, cut, k, upTo, form, counts);
      const std::size_t shortest = name.size() > k ? name.size() - k : 0;
      const std::size_t longest = std::min<std::size_t>(255, name.size() + k);
      const std::vector<std::size_t> plain = plainPieceCounts(references, name, g, cut, k, shortest, longest, upTo);
      std::vector<std::uint32_t> touched(counts.touched(), counts.touched() + counts.touchedCount());
      std::sort(touched.begin(), touched.end());
      EXPECT_EQ(touched.end(), std::unique(touched.begin(), touched.end()));
      std::vector<std::uint32_t> expectedTouched;
      for (std::uint32_t r = 0; r < references.size(); ++r) {
        ASSERT_EQ(plain[r], counts.countOf(r)) << "round " << round << " reference " << r;
        if (plain[r] != 0) expectedTouched.push_back(r);
        if (r < upTo && plainmodel::fullTableDistance(name, references[r]) <= static_cast<int>(k)) {
          EXPECT_GE(plain[r], pieces - k) << "round " << round << " reference " << r;
          ++reached;
        }
      }
      EXPECT_EQ(expectedTouched, touched);
      const std::size_t least = 1 + rng() % (pieces - k);
      counts.atLeast(least, passing);
      std::vector<std::uint32_t> expectedPassing;
      for (std::uint32_t r = 0; r < references.size(); ++r)
        if (plain[r] >= least) expectedPassing.push_back(r);
      EXPECT_EQ(expectedPassing, passing);
    }
    counts.clear();
    for (std::uint32_t r = 0; r < references.size(); ++r) ASSERT_EQ(0U, counts.countOf(r));
  }
  EXPECT_GT(reached, 1000U);  // the threshold was tried on many references within k
}
