/*
 * Feeds the same seeded random arrays to the SSE2 helpers and their portable loops; without
 * MATCHING_SSE2 both sides run the same loop.
 */
#include "matching/speedups.h"

#include <gtest/gtest.h>

#include <random>

// Each helper against its portable version on random inputs (all bytes, and
// counts on both sides of the 4-bit cap).
TEST(Speedups, SameAsThePortableVersions) {
  std::mt19937 rng(64);
  // The SSE2 sum uses aligned loads, which may fault without this; `block` is loaded unaligned.
  alignas(16) std::uint8_t own[32];
  alignas(16) std::uint8_t packed[16];
  unsigned char block[64];
  for (int round = 0; round < 20000; ++round) {
    for (std::uint8_t& count : own) count = static_cast<std::uint8_t>(round % 2 == 0 ? rng() % 20 : rng() % 256);
    for (std::uint8_t& nibbles : packed) nibbles = static_cast<std::uint8_t>(rng());
    ASSERT_EQ(speedups::sumOfCappedMinimaPortable(own, packed), speedups::sumOfCappedMinima(own, packed));
    const unsigned alphabet = round % 3 == 0 ? 256 : 2 + round % 5;
    // Small alphabets give frequent matches, with bytes from 0x7e up to 0x83 crossing the sign
    // bit.
    for (unsigned char& byte : block) byte = static_cast<unsigned char>(0x7e + rng() % alphabet);
    const auto c = static_cast<unsigned char>(0x7e + rng() % alphabet);
    ASSERT_EQ(speedups::matchMask64Portable(block, c), speedups::matchMask64(block, c));
  }
  EXPECT_EQ(0, speedups::lowestSetBit(1));
  EXPECT_EQ(63, speedups::lowestSetBit(std::uint64_t{1} << 63));
  // 0x30 has bits 4 and 5 set; the lower wins.
  EXPECT_EQ(4, speedups::lowestSetBit(0x30));
}
