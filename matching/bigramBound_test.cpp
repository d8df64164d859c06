#include "matching/bigramBound.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "tests/model/plainModel.h"
#include "tests/support/randomName.h"

namespace {

// The plain version: the bigrams of each side as a multiset, the shared
// count as the sum of the smaller counts, and the lemma's threshold.
bool plainExceeds(const std::string& name, const std::string& text, std::size_t bound) {
  std::map<std::string, long> own, other;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) ++own[name.substr(i, 2)];
  for (std::size_t i = 0; i + 1 < text.size(); ++i) ++other[text.substr(i, 2)];
  long shared = 0;
  for (const auto& [bigram, count] : own) {
    const auto found = other.find(bigram);
    if (found != other.end()) shared += std::min(count, found->second);
  }
  const auto longer = static_cast<long>(std::max(name.size(), text.size()));
  return shared < longer - 1 - 2 * static_cast<long>(bound);
}

// A near copy of `s`: up to `edits` substitutions, insertions and deletions.
std::string edited(std::mt19937& rng, std::string s, std::size_t edits) {
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 3) {
      case 0:
        if (!s.empty()) s[at] = static_cast<char>(rng() % 256);
        break;
      case 1: s.insert(at, 1, static_cast<char>('a' + rng() % 26)); break;
      default:
        if (!s.empty()) s.erase(at, 1);
        break;
    }
  }
  return s;
}

}  // namespace

TEST(BigramBound, IsThePlainCountAndNeverExceedsTheDistance) {
  // One bound object reset for name after name (the counts of the last one
  // must be gone), lengths from empty to past 255, alphabets from 2 letters
  // (bigrams repeated many times) to all bytes, unrelated texts and near
  // copies, bounds around the distance and the programs' own.
  std::mt19937 rng(31);
  BigramBound bound;
  for (int round = 0; round < 1500; ++round) {
    const int alphabet = round % 3 == 0 ? 2 : round % 3 == 1 ? 26 : 256;
    const std::string name = randomName(rng, rng() % (round % 10 == 0 ? 600 : 90), alphabet);
    bound.reset(name);
    for (int t = 0; t < 4; ++t) {
      const std::string text =
          t == 0 ? randomName(rng, rng() % 90, alphabet) : edited(rng, name, rng() % (name.size() / 3 + 2));
      const auto d = static_cast<std::size_t>(plainmodel::fullTableDistance(name, text));
      for (const std::size_t k : {std::size_t{0}, d == 0 ? 0 : d - 1, d, d + 2, name.size() * 27 / 100}) {
        const bool proved = bound.exceeds(text, k);
        ASSERT_EQ(plainExceeds(name, text, k), proved) << "round " << round << " k " << k;
        if (proved) {
          ASSERT_GT(d, k) << "round " << round;
        }
      }
    }
  }
}

TEST(BigramBound, CountsPast16Bits) {
  // One bigram held 69,999 times: the counts must not wrap.
  BigramBound bound;
  const std::string name(70000, 'a');
  bound.reset(name);
  EXPECT_FALSE(bound.exceeds(name, 0));                     // distance 0
  EXPECT_TRUE(bound.exceeds(std::string(40000, 'a'), 10000));  // distance 30,000
  EXPECT_FALSE(bound.exceeds(std::string(40000, 'a'), 30000));
  bound.reset("ab");
  EXPECT_TRUE(bound.exceeds("xy", 0));
  EXPECT_FALSE(bound.exceeds("ab", 0));
}
