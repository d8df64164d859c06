#include "matching/levenshtein.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The full (n+1) x (m+1) table, filled row by row: the obviously correct
// version that the real one is checked against.
int fullTableDistance(const std::string& zeile, const std::string& spalte) {
  const std::size_t n = zeile.size();
  const std::size_t m = spalte.size();
  std::vector<std::vector<int>> M(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t r = 0; r <= n; ++r) M[r][0] = static_cast<int>(r);
  for (std::size_t s = 0; s <= m; ++s) M[0][s] = static_cast<int>(s);
  for (std::size_t r = 1; r <= n; ++r) {
    for (std::size_t s = 1; s <= m; ++s) {
      const int c = static_cast<unsigned char>(zeile[r - 1]) == static_cast<unsigned char>(spalte[s - 1]) ? 0 : 1;
      M[r][s] = std::min(M[r - 1][s - 1] + c, std::min(M[r][s - 1] + 1, M[r - 1][s] + 1));
    }
  }
  return M[n][m];
}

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
          const int expected = fullTableDistance(a, b);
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
    ASSERT_EQ(fullTableDistance(a, b), levenshteinDistance(a, b)) << "round " << round;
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
