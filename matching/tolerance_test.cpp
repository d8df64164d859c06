#include "matching/tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/engineShortcuts.h"

namespace {

// The factors of the programs: restoreCards::L_TOLERANCE and onepass's
// `tolerance`.
constexpr float kSingle = 0.2675F;
constexpr double kDouble = 0.2675;

struct Threshold {
  std::size_t n;
  std::int64_t single;
  std::int64_t dbl;
};

}  // namespace

TEST(Tolerance, LargestPassingDistanceForShortNames) {
  // n from..to -> largest passing distance; the same in both precisions.
  struct Range {
    std::size_t from, to;
    std::int64_t largest;
  };
  const Range ranges[] = {
      {0, 0, -1},  {1, 3, 0},   {4, 7, 1},   {8, 11, 2},  {12, 14, 3}, {15, 18, 4},
      {19, 22, 5}, {23, 26, 6}, {27, 29, 7}, {30, 33, 8}, {34, 37, 9}, {38, 41, 10},
  };
  for (const Range& r : ranges) {
    for (std::size_t n = r.from; n <= r.to; ++n) {
      EXPECT_EQ(r.largest, largestPassingDistance(n, kSingle)) << "n=" << n;
      EXPECT_EQ(r.largest, largestPassingDistance(n, kDouble)) << "n=" << n;
    }
  }
}

TEST(Tolerance, BelowFourHundredBytesIsTheIntegerPartInBothPrecisions) {
  // 0.2675 * n = 2675 * n / 10000, which is never a whole number for n < 400.
  for (std::size_t n = 1; n < 400; ++n) {
    const auto expected = static_cast<std::int64_t>(2675 * n / 10000);
    EXPECT_EQ(expected, largestPassingDistance(n, kSingle)) << "n=" << n;
    EXPECT_EQ(expected, largestPassingDistance(n, kDouble)) << "n=" << n;
  }
}

TEST(Tolerance, ProductsNextToAWholeNumber) {
  const Threshold cases[] = {
      {71, 18, 18},     // 18.9925: just below 19
      {86, 23, 23},     // 23.005: just above 23
      {157, 41, 41},    // 41.9975
      {243, 65, 65},    // 65.0025
      {314, 83, 83},    // 83.995
      {329, 88, 88},    // 88.0075
      {399, 106, 106},  // 106.7325
      {400, 107, 106},  // exactly 107: the single product lies above it, the double one on it
      {401, 107, 107},
      {800, 214, 213},
      {2000, 534, 534},  // exactly 535, and the single product rounds to 535 as well
      {50000, 13375, 13374},
      // Here the single-precision conversions of the distance round as well.
      {100000000, 26750001, 26749999},
  };
  for (const Threshold& c : cases) {
    EXPECT_EQ(c.single, largestPassingDistance(c.n, kSingle)) << "n=" << c.n;
    EXPECT_EQ(c.dbl, largestPassingDistance(c.n, kDouble)) << "n=" << c.n;
  }
}

TEST(Tolerance, FourHundredBytesAtDistance107) {
  EXPECT_TRUE(passesTolerance(107, 400, kSingle));
  EXPECT_FALSE(passesTolerance(107, 400, kDouble));
  EXPECT_TRUE(passesTolerance(106, 400, kDouble));
  EXPECT_FALSE(passesTolerance(108, 400, kSingle));
}

TEST(Tolerance, EmptyNameLetsNothingPass) {
  EXPECT_FALSE(passesTolerance(0, 0, kSingle));
  EXPECT_FALSE(passesTolerance(0, 0, kDouble));
}

TEST(Tolerance, LargestPassingDistanceIsTheBoundaryOfTheLiteralTest) {
  for (const Tolerance p : {Tolerance(kSingle), Tolerance(kDouble)}) {
    for (std::size_t n = 1; n <= 5000; ++n) {
      const std::int64_t largest = largestPassingDistance(n, p);
      ASSERT_TRUE(passesTolerance(largest, n, p)) << "n=" << n;
      ASSERT_FALSE(passesTolerance(largest + 1, n, p)) << "n=" << n;
    }
  }
}

TEST(Tolerance, BoundaryHoldsForHugeLengthsWhereConversionsRound) {
  // From 2^24 on, converting the distance to single precision rounds, and
  // from about 2^26 on the boundary lies tens to thousands of steps away from
  // the integer part of the product. No string is needed: only the length.
  std::vector<std::size_t> lengths;
  for (int e = 24; e <= 40; ++e) {
    const std::size_t p = std::size_t{1} << e;
    for (const std::size_t n : {p - 1, p, p + 1, p + 12345, p + p / 3, p + p / 2 + 7}) lengths.push_back(n);
  }
  lengths.push_back(std::size_t{1} << 52);
  for (const Tolerance p : {Tolerance(kSingle), Tolerance(kDouble)}) {
    for (const std::size_t n : lengths) {
      const std::int64_t largest = largestPassingDistance(n, p);
      ASSERT_TRUE(passesTolerance(largest, n, p)) << "n=" << n;
      ASSERT_FALSE(passesTolerance(largest + 1, n, p)) << "n=" << n;
      ASSERT_FALSE(passesTolerance(largest + 1000000, n, p)) << "n=" << n;
      // Within rounding of the exact product.
      const double exact = 0.2675 * static_cast<double>(n);
      ASSERT_LT(std::abs(static_cast<double>(largest) - exact), exact * 1e-6 + 2) << "n=" << n;
    }
  }
}

TEST(Tolerance, TheGivenFactorIsTheOneMultipliedWith) {
  // Another factor moves the boundary: the test multiplies with the value it
  // is given, in the precision of its type.
  EXPECT_EQ(4, largestPassingDistance(10, 0.5F));
  EXPECT_EQ(4, largestPassingDistance(10, 0.5));
  EXPECT_EQ(5, largestPassingDistance(10, 0.5000001F));
}
