#include "matching/levenshtein.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"

namespace {

std::string randomBytes(std::mt19937& rng, std::size_t length, int alphabet) {
  // alphabet 256 draws every byte value, 0x80 and above included; a small
  // alphabet (starting at 0x7e, so it straddles 0x80) gives many equal bytes.
  std::uniform_int_distribution<int> byte(0, alphabet - 1);
  std::string s(length, '\0');
  for (char& b : s) b = static_cast<char>(alphabet == 256 ? byte(rng) : 0x7e + byte(rng));
  return s;
}

}  // namespace

TEST(Levenshtein, KnownDistances) {
  struct Case {
    std::string zeile, spalte;
    int expected;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "abcde", 5},
      {"Saturday", "Sunday", 3},
      {"ab", "ba", 2},  // no transposition step
      {"a", "A", 1},
      {"Lantern", "Lantern", 0},
      {"Caf\xc3\xa9", "Cafe", 2},  // the two bytes of the accented letter
      {"Lantern", "Lantern\r", 1},
      {"Lantern", "Lantern ", 1},
      {"Sotne Bridge", "Stone Bridge", 2},
      {"Latnern", "Lantern", 2},
      {"\x80\xff", "\xff\x80", 2},
      {"\xe9", "\xe8", 1},
      {std::string("a\0b", 3), std::string("a\0c", 3), 1},
      {"kitten", "sitting", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, levenshteinDistance(c.zeile, c.spalte)) << c.zeile << " / " << c.spalte;
    EXPECT_EQ(c.expected, levenshteinDistance(c.spalte, c.zeile)) << c.spalte << " / " << c.zeile;
  }
}

TEST(Levenshtein, MatchesTheFullTableOnRandomBytes) {
  std::mt19937 rng(20261222);
  // Lengths from empty past several multiples of 64, so that code working in
  // blocks of bits is crossed at and around its block edges.
  const std::size_t lengths[] = {0, 1, 2, 3, 7, 31, 63, 64, 65, 127, 128, 129, 200};
  for (const int alphabet : {2, 4, 26, 256}) {
    for (const std::size_t n : lengths) {
      for (const std::size_t m : lengths) {
        for (int round = 0; round < 3; ++round) {
          const std::string a = randomBytes(rng, n, alphabet);
          std::string b = randomBytes(rng, m, alphabet);
          if (round == 2 && n == m) {
            // A near copy: a few substitutions, so that the distance is small.
            b = a;
            for (std::size_t k = 0; k < std::max<std::size_t>(1, n / 10) && !b.empty(); ++k)
              b[rng() % b.size()] = static_cast<char>(rng() % 256);
          }
          const int expected = plainmodel::fullTableDistance(a, b);
          ASSERT_EQ(expected, levenshteinDistance(a, b)) << "n=" << n << " m=" << m << " alphabet=" << alphabet;
          ASSERT_EQ(expected, levenshteinDistance(b, a)) << "n=" << n << " m=" << m << " alphabet=" << alphabet;
        }
      }
    }
  }
  // Random lengths too, most of them short like card names.
  std::uniform_int_distribution<std::size_t> length(0, 90);
  for (int round = 0; round < 3000; ++round) {
    const int alphabet = round % 2 == 0 ? 256 : 5;
    const std::string a = randomBytes(rng, length(rng), alphabet);
    const std::string b = randomBytes(rng, length(rng), alphabet);
    ASSERT_EQ(plainmodel::fullTableDistance(a, b), levenshteinDistance(a, b)) << "round " << round;
  }
}

TEST(Levenshtein, LongStringsInLinearMemory) {
  // 20,000 bytes each: a full table would need 1.6 GB; the result is known
  // without one, since b differs from a by every tenth byte.
  std::mt19937 rng(7);
  const std::string a = randomBytes(rng, 20000, 26);
  std::string b = a;
  for (std::size_t i = 0; i < b.size(); i += 10) b[i] = '\xf0';
  EXPECT_EQ(2000, levenshteinDistance(a, b));
  EXPECT_EQ(20000, levenshteinDistance(a, std::string()));
}

TEST(Levenshtein, BoundedDistanceIsExactUpToTheBoundAndBoundPlusOneAbove) {
  std::mt19937 rng(4242);
  std::uniform_int_distribution<std::size_t> length(0, 200);
  for (int round = 0; round < 1500; ++round) {
    const int alphabet = round % 3 == 0 ? 256 : 3;
    const std::string a = randomBytes(rng, length(rng), alphabet);
    std::string b = a;
    if (round % 2 == 0) {
      b = randomBytes(rng, length(rng), alphabet);
    } else {
      // A near copy with a few edits of every kind.
      for (std::size_t e = rng() % 12; e > 0; --e) {
        const std::size_t at = b.empty() ? 0 : rng() % b.size();
        switch (rng() % 3) {
          case 0:
            if (!b.empty()) b[at] = static_cast<char>(0x7e + rng() % 3);
            break;
          case 1: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(rng() % 256)); break;
          default:
            if (!b.empty()) b.erase(at, 1);
            break;
        }
      }
    }
    const auto d = static_cast<std::size_t>(plainmodel::fullTableDistance(a, b));
    for (const std::size_t bound :
         {std::size_t{0}, d == 0 ? 0 : d - 1, d, d + 1, d / 2, std::size_t{64}, std::size_t{300}}) {
      const std::size_t expected = d <= bound ? d : bound + 1;
      ASSERT_EQ(expected, boundedDistance(a, b, bound)) << "round " << round << " bound " << bound;
      ASSERT_EQ(expected, boundedDistance(b, a, bound)) << "round " << round << " bound " << bound;
    }
  }
}

TEST(Levenshtein, MillionByteNearCopiesAreQuick) {
  // A copy with 60 bytes replaced and 40 inserted, all by a byte that the
  // first string lacks, is exactly 100 edits away. Bounded at what a
  // million-byte name allows, the band stays narrow.
  std::mt19937 rng(99);
  const std::string a = randomBytes(rng, 1000000, 26);
  std::string b = a;
  for (std::size_t i = 0; i < 60; ++i) b[1000 + i * 16000] = '\xf0';
  for (std::size_t i = 0; i < 40; ++i) b.insert(b.begin() + static_cast<std::ptrdiff_t>(500 + i * 24000), '\xf0');
  EXPECT_EQ(100u, boundedDistance(a, b, 267500));
  EXPECT_EQ(100, levenshteinDistance(a, b));
  EXPECT_EQ(100, levenshteinDistance(b, a));
  EXPECT_EQ(100u, boundedDistance(a, b, 100));
  EXPECT_EQ(100u, boundedDistance(a, b, 99));
}

TEST(Levenshtein, APatternResetAfterItsBytesChanged) {
  // The bytes of the previous pattern are gone (here overwritten) when the
  // next one is set: the masks of the old one must still be cleared.
  std::string name = "abcdefgh";
  LevenshteinPattern pattern(name);
  EXPECT_EQ(0u, pattern.bounded("abcdefgh", 3));
  name = "zzzzzzzz";  // the same buffer, other bytes
  const std::string next = "qrstuvwx";
  pattern.reset(next);
  EXPECT_EQ(4u, pattern.bounded("abcdefgh", 3));
  EXPECT_EQ(0u, pattern.bounded("qrstuvwx", 3));
  EXPECT_EQ(static_cast<std::size_t>(plainmodel::fullTableDistance("qrstuvwx", "qrsbcdwx")),
            pattern.bounded("qrsbcdwx", 8));
}

TEST(Levenshtein, OnePatternResetAcrossLengthsAndBothMaskForms) {
  // One pattern object reset again and again, as the search uses it: block
  // counts that change and repeat (the mask table cleared row by row or
  // made anew), short patterns in between, and patterns past the table's
  // blocks (masks taken from the bytes), each against near copies and
  // unrelated texts at bounds around the distance.
  std::mt19937 rng(2027);
  LevenshteinPattern pattern;
  const std::size_t lengths[] = {70, 130, 10, 100, 127, 200, 4200, 65, 4500, 190, 0, 129};
  for (int round = 0; round < 120; ++round) {
    const std::size_t n = lengths[static_cast<std::size_t>(round) % std::size(lengths)] + rng() % 3;
    const int alphabet = round % 2 == 0 ? 4 : 26;
    const std::string a = randomBytes(rng, n, alphabet);
    pattern.reset(a);
    for (int text = 0; text < 4; ++text) {
      std::string b = text == 0 ? randomBytes(rng, n + rng() % 20, alphabet) : a;
      for (std::size_t e = text == 0 ? 0 : rng() % (n / 4 + 2); e > 0; --e) {
        const std::size_t at = b.empty() ? 0 : rng() % b.size();
        if (rng() % 2 == 0 && !b.empty())
          b[at] = static_cast<char>(0x7e + rng() % 5);
        else
          b.insert(at, 1, static_cast<char>(0x7e + rng() % 5));
      }
      const auto d = static_cast<std::size_t>(plainmodel::fullTableDistance(a, b));
      for (const std::size_t bound : {d == 0 ? 0 : d - 1, d, d + 3, n * 27 / 100}) {
        const std::size_t expected = d <= bound ? d : bound + 1;
        ASSERT_EQ(expected, pattern.bounded(b, bound)) << "round " << round << " n " << n << " bound " << bound;
      }
    }
  }
}
