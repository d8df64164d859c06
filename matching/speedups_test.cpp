#include "matching/speedups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// Each helper against its portable version on random inputs (all bytes, and
// counts on both sides of the 4-bit cap).
TEST(Speedups, SameAsThePortableVersions) {
  std::mt19937 rng(64);
  alignas(16) std::uint8_t own[32];
  alignas(16) std::uint8_t packed[16];
  unsigned char block[64];
  for (int round = 0; round < 20000; ++round) {
    for (std::uint8_t& count : own) count = static_cast<std::uint8_t>(round % 2 == 0 ? rng() % 20 : rng() % 256);
    for (std::uint8_t& nibbles : packed) nibbles = static_cast<std::uint8_t>(rng());
    ASSERT_EQ(speedups::sumOfCappedMinimaPortable(own, packed), speedups::sumOfCappedMinima(own, packed));
    const unsigned alphabet = round % 3 == 0 ? 256 : 2 + round % 5;
    for (unsigned char& byte : block) byte = static_cast<unsigned char>(0x7e + rng() % alphabet);
    const auto c = static_cast<unsigned char>(0x7e + rng() % alphabet);
    ASSERT_EQ(speedups::matchMask64Portable(block, c), speedups::matchMask64(block, c));
  }
  EXPECT_EQ(0, speedups::lowestSetBit(1));
  EXPECT_EQ(63, speedups::lowestSetBit(std::uint64_t{1} << 63));
  EXPECT_EQ(4, speedups::lowestSetBit(0x30));
}

namespace {

// The window test written plainly: the entries that pass, in order.
std::vector<std::uint32_t> plainNamesInWindow(const std::vector<std::uint32_t>& entries,
                                              const std::vector<std::uint8_t>& fromEnd,
                                              const speedups::EntryWindow& w) {
  std::vector<std::uint32_t> names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int64_t q = entries[i] & 0xff;
    const std::int64_t e = fromEnd[i];
    if (entries[i] < w.entryBelow && q >= w.positionLow && q <= std::int64_t{w.positionLow} + w.positionWidth &&
        e >= w.fromEndLow && e <= std::int64_t{w.fromEndLow} + w.fromEndWidth)
      names.push_back(entries[i] >> 8);
  }
  return names;
}

// A form against the plain test on random stretches: lengths
// around the 8-entry steps, limits inside and at the ends, windows at
// position 0 and at 255, every entry and none passing.
void expectFormSameAsPlain(speedups::WindowForm form) {
  std::mt19937 rng(22);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t count = round % 50 == 0 ? 1000 : rng() % 40;
    std::vector<std::uint32_t> entries(count);
    std::vector<std::uint8_t> fromEnd(count);
    const std::uint32_t names = round % 3 == 0 ? 0xffffff : 50;
    for (std::size_t i = 0; i < count; ++i) {
      entries[i] = (static_cast<std::uint32_t>(rng()) % (names + 1)) << 8 | static_cast<std::uint32_t>(rng() % 256);
      fromEnd[i] = static_cast<std::uint8_t>(round % 2 == 0 ? rng() % 256 : rng() % 12);
    }
    speedups::EntryWindow window{};
    const std::uint32_t below = static_cast<std::uint32_t>(rng()) % (names + 2);
    window.entryBelow = round % 7 == 0 ? 0xffffffff : round % 11 == 0 ? 0 : below << 8;
    window.positionLow = round % 5 == 0 ? 0 : rng() % 256;
    window.positionWidth = round % 13 == 0 ? 255 : rng() % 12;
    window.fromEndLow = round % 5 == 1 ? 0 : rng() % 256;
    window.fromEndWidth = round % 17 == 0 ? 255 : rng() % 12;
    std::vector<std::uint32_t> out(count + speedups::kWindowSlack, 0xdeadbeef);
    const std::size_t passed = speedups::namesInWindow(form, entries.data(), fromEnd.data(), count, window, out.data());
    out.resize(passed);
    ASSERT_EQ(plainNamesInWindow(entries, fromEnd, window), out) << "round " << round;
  }
}

}  // namespace

TEST(Speedups, PortableWindowTestSameAsPlain) { expectFormSameAsPlain(speedups::WindowForm::portable); }

TEST(Speedups, Avx2WindowTestSameAsPlain) {
  if (!speedups::hasAvx2Form()) GTEST_SKIP() << "no AVX2 form here (build or processor)";
  expectFormSameAsPlain(speedups::WindowForm::avx2);
}

// Run by the web preset, whose unit tests are built for Node with SIMD.
TEST(Speedups, Simd128WindowTestSameAsPlain) {
#ifdef __wasm_simd128__
  expectFormSameAsPlain(speedups::WindowForm::simd128);
#else
  GTEST_SKIP() << "no 128-bit WebAssembly form in this build";
#endif
}
