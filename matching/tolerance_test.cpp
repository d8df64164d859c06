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

// Where 0.2675 * n is a whole number (n a multiple of 400), the rounding of
// each product decides. The single product lies above the whole number or
// on it; the double product on it, except where the whole number lies
// just below a power of two: there the factor's own error (about 1.6e-17)
// outweighs half a step, and the double product lies just above it (at
// 7,600 bytes: 2033.0000000000002), so that its whole number passes. A
// double product rounded through single precision, or a factor taken as
// a float, moves these rows. The values were checked with exact rational
// arithmetic.
TEST(Tolerance, ProductsOnAWholeNumberFarBeyondShortNames) {
  const Threshold cases[] = {
      {6000, 1605, 1604},            // single above 1605, double on it
      {7600, 2033, 2033},            // both above 2033 (2033 just below 2^11)
      {8000, 2139, 2139},            // both on 2140
      {14800, 3959, 3959},           // both above (3959 just below 2^12)
      {30000, 8025, 8025},           // both above (8025 just below 2^13)
      {200000, 53500, 53499},        // single above, double on
      {1000000, 267499, 267499},     // both on
      {3744800, 1001734, 1001733},   // single above, double on
      {3800000, 1016500, 1016500},   // both above (just below 2^20)
      {4000000, 1069999, 1069999},   // both on
      {33554400, 8975801, 8975801},  // past 2^24: both on
  };
  for (const Threshold& c : cases) {
    EXPECT_EQ(c.single, largestPassingDistance(c.n, kSingle)) << "n=" << c.n;
    EXPECT_EQ(c.dbl, largestPassingDistance(c.n, kDouble)) << "n=" << c.n;
    EXPECT_TRUE(passesTolerance(c.dbl, c.n, kDouble)) << "n=" << c.n;
    EXPECT_FALSE(passesTolerance(c.dbl + 1, c.n, kDouble)) << "n=" << c.n;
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
    // Every whole-number product up to 4,000,000 bytes, and the lengths
    // either side.
    for (std::size_t n = 5200; n <= 4000000; n += 400) {
      for (const std::size_t length : {n - 1, n, n + 1}) {
        const std::int64_t largest = largestPassingDistance(length, p);
        ASSERT_TRUE(passesTolerance(largest, length, p)) << "n=" << length;
        ASSERT_FALSE(passesTolerance(largest + 1, length, p)) << "n=" << length;
      }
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
