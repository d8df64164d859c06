#include "matching/speedups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Each helper against its portable version on random inputs (all bytes, and
// counts on both sides of the 4-bit cap).
TEST(Speedups, SameAsThePortableVersions) {
  std::mt19937 rng(64);
  alignas(16) std::uint8_t own[32];
  alignas(16) std::uint8_t packed[16];
  unsigned char block[64];
  for (int round = 0; round < 20000; ++round) {
    const unsigned ownRange = round % 3 == 0 ? 16 : round % 3 == 1 ? 20 : 256;  // at most 15 everywhere, or not
    for (std::uint8_t& count : own) count = static_cast<std::uint8_t>(rng() % ownRange);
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

namespace {

// The window test over ranges, by `form`, against a plain test of each
// entry: ranges of 0 to 40 entries (around the 8-entry steps) anywhere in
// one array, which ends kWindowSlack entries after the last, limits inside
// and at the ends, positions at 0 and at 255.
void expectRangesSameAsPlain(speedups::WindowForm form) {
  std::mt19937 rng(31);
  for (int round = 0; round < 5000; ++round) {
    const std::size_t size = 1 + rng() % 300;
    std::vector<std::uint32_t> entries(size + speedups::kWindowSlack, 0);
    const std::uint32_t names = round % 3 == 0 ? 0xffffff : 50;
    for (std::size_t i = 0; i < size; ++i)
      entries[i] = (static_cast<std::uint32_t>(rng()) % (names + 1)) << 8 | static_cast<std::uint32_t>(rng() % 256);
    const std::uint32_t below = round % 7 == 0 ? 0xffffffff
                                : round % 11 == 0 ? 0
                                                  : (static_cast<std::uint32_t>(rng()) % (names + 2)) << 8;
    std::vector<speedups::EntryRange> ranges(rng() % 12);
    std::vector<std::uint32_t> expected;
    std::size_t room = speedups::kWindowSlack;
    for (speedups::EntryRange& range : ranges) {
      const std::size_t begin = rng() % size;
      range.count = static_cast<std::uint32_t>(std::min<std::size_t>(size - begin, rng() % 41));
      range.entries = entries.data() + begin;
      range.positionLow = round % 5 == 0 ? 0 : rng() % 256;
      range.positionWidth = round % 13 == 0 ? 255 : rng() % 40;
      room += range.count;
      for (std::size_t i = 0; i < range.count; ++i) {
        const std::uint32_t entry = range.entries[i];
        const std::uint32_t q = entry & 0xff;
        if (entry < below && q >= range.positionLow && q <= std::uint64_t{range.positionLow} + range.positionWidth)
          expected.push_back(entry >> 8);
      }
    }
    std::vector<std::uint32_t> out(room, 0xdeadbeef);
    out.resize(speedups::namesInRanges(form, ranges.data(), ranges.size(), below, out.data()));
    ASSERT_EQ(expected, out) << "round " << round;
  }
}

}  // namespace

TEST(Speedups, BytesAtLeastSameAsPortable) {
  std::mt19937 rng(37);
  std::uint8_t bytes[16];
  for (int round = 0; round < 20000; ++round) {
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(round % 3 == 0 ? rng() % 8 : rng());
    const unsigned least = round % 5 == 0 ? 255 : round % 7 == 0 ? 1 : 1 + rng() % 255;
    ASSERT_EQ(speedups::bytesAtLeast16Portable(bytes, least), speedups::bytesAtLeast16(bytes, least)) << round;
  }
  for (unsigned i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i * 17);
  EXPECT_EQ(0xfff0U, speedups::bytesAtLeast16Portable(bytes, 68));
  EXPECT_EQ(0x8000U, speedups::bytesAtLeast16Portable(bytes, 255));
}

TEST(Speedups, WindowTestOverRangesSameAsPlain) {
  expectRangesSameAsPlain(speedups::WindowForm::portable);
  if (speedups::hasAvx2Form()) expectRangesSameAsPlain(speedups::WindowForm::avx2);
}

namespace {

// The LCS by the textbook table.
std::size_t plainCommonLength(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1, 0);
  for (const char x : a) {
    std::size_t diagonal = 0;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = x == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A form of the LCS lanes and of the batched bag test against the plain
// ones on random input: patterns of 1 to 64 bytes (both sides of 32),
// texts of equal and of mixed sizes, empty ones among them, small and full
// alphabets; counts on both sides of the cap, batches of 1 to 64.
void expectCountFormSameAsPlain(speedups::WindowForm form) {
  std::mt19937 rng(28);
  for (int round = 0; round < 4000; ++round) {
    const unsigned alphabet = round % 3 == 0 ? 256 : 2 + round % 7;
    const auto byte = [&] { return static_cast<char>(0x61 + rng() % alphabet); };
    const std::size_t n = round % 10 == 0 ? 64 : round % 10 == 1 ? 32 : round % 10 == 2 ? 33 : 1 + rng() % 64;
    std::string pattern(n, ' ');
    for (char& c : pattern) c = byte();
    std::uint64_t masks[256] = {};
    for (std::size_t i = 0; i < n; ++i) masks[static_cast<unsigned char>(pattern[i])] |= std::uint64_t{1} << i;
    std::string texts[speedups::kCommonLanes];
    const unsigned char* bytes[speedups::kCommonLanes];
    std::size_t sizes[speedups::kCommonLanes];
    const std::size_t even = rng() % 80;
    for (std::size_t l = 0; l < speedups::kCommonLanes; ++l) {
      texts[l].resize(round % 2 == 0 ? even : rng() % 80);
      for (char& c : texts[l]) c = byte();
      bytes[l] = reinterpret_cast<const unsigned char*>(texts[l].data());
      sizes[l] = texts[l].size();
    }
    std::size_t got[speedups::kCommonLanes];
    speedups::commonLengths(form, masks, n, bytes, sizes, got);
    for (std::size_t l = 0; l < speedups::kCommonLanes; ++l)
      ASSERT_EQ(plainCommonLength(pattern, texts[l]), got[l]) << "round " << round << " lane " << l;

    alignas(16) std::uint8_t own[32];
    alignas(16) std::uint8_t packed[64 * 16];
    const unsigned ownRange = round % 3 == 0 ? 16 : round % 3 == 1 ? 20 : 256;  // at most 15 everywhere, or not
    for (std::uint8_t& count : own) count = static_cast<std::uint8_t>(rng() % ownRange);
    for (std::uint8_t& nibbles : packed) nibbles = static_cast<std::uint8_t>(rng());
    const std::size_t count = 1 + rng() % 64;
    const auto least = static_cast<unsigned>(rng() % 200);
    std::uint64_t want = 0;
    for (std::size_t c = 0; c < count; ++c)
      want |= static_cast<std::uint64_t>(speedups::sumOfCappedMinimaPortable(own, packed + 16 * c) >= least) << c;
    ASSERT_EQ(want, speedups::cappedMinimaAtLeast(form, own, packed, count, least)) << "round " << round;
  }
}

}  // namespace

TEST(Speedups, PortableCountsSameAsPlain) { expectCountFormSameAsPlain(speedups::WindowForm::portable); }

TEST(Speedups, Avx2CountsSameAsPlain) {
  if (!speedups::hasAvx2Form()) GTEST_SKIP() << "no AVX2 form here (build or processor)";
  expectCountFormSameAsPlain(speedups::WindowForm::avx2);
}

namespace {

// The class lanes against the plain LCS of the class strings on random
// input: patterns of 1 to 32 classes (1 to 16 for the short form), texts of
// 0 to 70, classes from all 64 (the long form reads them modulo 32) or few,
// batches of 1 to 64 lanes, bounds on both sides of n. `form` is the
// portable form, the dispatching one or the AVX2 one (which reads the
// classes modulo `same`).
template <typename Masks, typename Form>
void expectClassLanesSameAsPlain(bool isShort, Form&& form, unsigned same = 64) {
  std::mt19937 rng(isShort ? 2802 : 2801);
  const std::size_t widest = isShort ? 16 : 32;
  const unsigned fold = isShort ? 64 : 32;
  for (int round = 0; round < 3000; ++round) {
    const unsigned alphabet = round % 3 == 0 ? 64 : 2 + round % 5;
    const auto someClass = [&] { return static_cast<char>(rng() % alphabet); };
    const std::size_t n = round % 8 == 0 ? widest : 1 + rng() % widest;
    const std::size_t m = round % 8 == 1 ? 0 : rng() % 71;
    std::string pattern(n, ' ');
    for (char& c : pattern) c = someClass();
    Masks masks[64] = {};
    for (std::size_t i = 0; i < n; ++i)
      masks[static_cast<unsigned char>(pattern[i]) % fold] |= static_cast<Masks>(Masks{1} << i);
    std::vector<std::uint8_t> rows(speedups::kClassLanes * m);
    std::string texts[speedups::kClassLanes];
    for (std::size_t l = 0; l < speedups::kClassLanes; ++l) {
      texts[l].resize(m);
      for (std::size_t j = 0; j < m; ++j) {
        const char c = someClass();
        rows[speedups::kClassLanes * j + l] = static_cast<std::uint8_t>(c);
        texts[l][j] = static_cast<char>(static_cast<unsigned char>(c) % fold % same);
      }
    }
    for (char& c : pattern) c = static_cast<char>(static_cast<unsigned char>(c) % fold % same);
    const std::size_t count = round % 4 == 0 ? speedups::kClassLanes : 1 + rng() % speedups::kClassLanes;
    const auto least = static_cast<unsigned>(round % 16 == 0 ? 0 : rng() % (n + 3));
    std::uint64_t want = 0;
    for (std::size_t l = 0; l < count; ++l)
      want |= static_cast<std::uint64_t>(plainCommonLength(pattern, texts[l]) >= least) << l;
    ASSERT_EQ(want, form(masks, n, rows.data(), m, count, least)) << "round " << round;
  }
}

}  // namespace

TEST(Speedups, PortableClassLanesSameAsPlain) {
  expectClassLanesSameAsPlain<std::uint32_t>(false, speedups::classCommonAtLeastPortable);
  expectClassLanesSameAsPlain<std::uint16_t>(true, speedups::shortClassCommonAtLeastPortable);
}

TEST(Speedups, Avx512ClassLanesSameAsPlain) {
  if (!speedups::hasAvx512Form()) GTEST_SKIP() << "no AVX-512 form here (build or processor)";
  expectClassLanesSameAsPlain<std::uint32_t>(false, speedups::classCommonAtLeast);
  expectClassLanesSameAsPlain<std::uint16_t>(true, speedups::shortClassCommonAtLeast);
}

TEST(Speedups, Avx2ClassLanesSameAsPlain) {
  if (!speedups::hasAvx2Form()) GTEST_SKIP() << "no AVX2 form here (build or processor)";
  expectClassLanesSameAsPlain<std::uint32_t>(false, speedups::classCommonAtLeastAvx2, 16);
  expectClassLanesSameAsPlain<std::uint16_t>(true, speedups::shortClassCommonAtLeastAvx2, 16);
}
