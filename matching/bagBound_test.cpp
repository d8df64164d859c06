#include "matching/bagBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "matching/speedups.h"
#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"
#include "tests/support/randomName.h"

namespace {

// The plain version: exact byte counts of each class on both sides, the
// reference's capped at 15, where a capped count stands for the name's own.
unsigned plainShared(const std::string& name, const std::string& reference, const ByteClasses& classes) {
  unsigned own[32] = {}, ref[32] = {};
  for (const char c : name) ++own[classes.of[static_cast<unsigned char>(c)]];
  for (const char c : reference) ++ref[classes.of[static_cast<unsigned char>(c)]];
  unsigned shared = 0;
  for (std::size_t c = 0; c < 32; ++c) shared += ref[c] >= 15 ? own[c] : std::min(own[c], ref[c]);
  return shared;
}

}  // namespace

TEST(BagBound, SharedCountIsThePlainOneAndTheBoundNeverExceedsTheDistance) {
  // Alphabets from 2 letters (classes far above the cap of 15) to all bytes,
  // names up to 255 bytes, half the pairs near copies; classes by the low
  // five bits, shared out by a list of names, and drawn at random (any map
  // keeps the bound a lower bound).
  std::mt19937 rng(7);
  std::string list;
  for (int i = 0; i < 200; ++i) list += randomName(rng, rng() % 30, i % 2 == 0 ? 26 : 256);
  ByteClasses drawn{};
  for (std::uint8_t& c : drawn.of) c = static_cast<std::uint8_t>(rng() % 32);
  const ByteClasses maps[] = {lowBitClasses(), balancedClasses(list), drawn};
  for (int round = 0; round < 3000; ++round) {
    const ByteClasses& classes = maps[round % 3];
    const int alphabet = round % 5 == 0 ? 256 : round % 5 == 1 ? 2 : 26;
    const std::string name = randomName(rng, rng() % (round % 10 == 0 ? 256 : 60), alphabet);
    std::string reference = randomName(rng, rng() % 60, alphabet);
    if (round % 2 == 0) {
      reference = name;
      for (std::size_t e = rng() % 6; e > 0 && !reference.empty(); --e) reference[rng() % reference.size()] = 'q';
    }
    const NameClassCounts own = nameClassCounts(name, classes);
    const PackedClassCounts packed = packClassCounts(reference, classes);
    const unsigned shared = sharedBytes(own, packed);
    ASSERT_EQ(plainShared(name, reference, classes), shared) << "round " << round;
    ASSERT_EQ(shared, speedups::sumOfCappedMinimaPortable(own.count, packed.packed)) << "round " << round;
    const auto distance = static_cast<std::size_t>(plainmodel::fullTableDistance(name, reference));
    const std::size_t lower = std::max(name.size(), reference.size()) - shared;
    ASSERT_LE(lower, distance) << "round " << round;
    // The test says exactly "the bound is above k".
    for (const std::size_t k : {distance, lower, lower == 0 ? 0 : lower - 1})
      ASSERT_EQ(lower > k, bagBoundExceeds(name.size(), reference.size(), own, packed, k)) << "round " << round;
  }
}

TEST(BagBound, CountsAtAndAroundTheCap) {
  // 'a' and 'A' share a class: 14, 15 and 16 bytes of it on the reference's
  // side, against fewer and more on the name's.
  for (const std::size_t refCount : {14, 15, 16, 40}) {
    for (const std::size_t nameCount : {1, 14, 15, 20, 200}) {
      const std::string reference = std::string(refCount / 2, 'a') + std::string(refCount - refCount / 2, 'A');
      const std::string name(nameCount, 'a');
      const ByteClasses classes = lowBitClasses();
      const unsigned shared = sharedBytes(nameClassCounts(name, classes), packClassCounts(reference, classes));
      const std::size_t expected = refCount >= 15 ? nameCount : std::min(nameCount, refCount);
      EXPECT_EQ(expected, shared) << refCount << " against " << nameCount;
    }
  }
}

TEST(BagBound, BalancedClassesShareOutTheBytes) {
  // The most frequent bytes get classes of their own, and every class is
  // used; the map depends on nothing but the bytes.
  std::string list;
  for (int i = 0; i < 40; ++i) list += "eeeeeeee aaaa tt";
  for (int c = 0; c < 256; ++c) list += static_cast<char>(c);
  const ByteClasses classes = balancedClasses(list);
  const auto classOf = [&](char c) { return classes.of[static_cast<unsigned char>(c)]; };
  EXPECT_NE(classOf('e'), classOf('a'));
  EXPECT_NE(classOf('e'), classOf(' '));
  EXPECT_NE(classOf('a'), classOf('t'));
  bool used[32] = {};
  for (const std::uint8_t c : classes.of) {
    ASSERT_LT(c, 32);
    used[c] = true;
  }
  for (const bool u : used) EXPECT_TRUE(u);
  const ByteClasses again = balancedClasses(list);
  EXPECT_TRUE(std::equal(classes.of, classes.of + 256, again.of));
}

// The batch form against the test one at a time: batches of 0 to 64 of a
// list of references, in any order, with repeats, at bounds around the
// bag bound of each.
TEST(BagBound, BatchSurvivorsAreThoseTheBoundLeaves) {
  std::mt19937 rng(64);
  const ByteClasses classes = lowBitClasses();
  std::vector<std::string> references;
  std::vector<std::uint8_t> lengths;
  std::vector<PackedClassCounts> counts;
  for (int i = 0; i < 300; ++i) {
    references.push_back(randomName(rng, rng() % 40, i % 3 == 0 ? 4 : 26));
    lengths.push_back(static_cast<std::uint8_t>(references.back().size()));
    counts.push_back(packClassCounts(references.back(), classes));
  }
  for (int round = 0; round < 2000; ++round) {
    const std::string name = round % 2 == 0 ? references[rng() % references.size()] : randomName(rng, rng() % 40, 4);
    const NameClassCounts own = nameClassCounts(name, classes);
    const std::size_t bound = rng() % 12;
    const std::size_t count = round % 10 == 0 ? 64 : rng() % 65;
    std::vector<std::uint32_t> refs(count);
    for (std::uint32_t& ref : refs) ref = static_cast<std::uint32_t>(rng() % references.size());
    std::uint64_t expected = 0;
    for (std::size_t c = 0; c < count; ++c)
      if (!bagBoundExceeds(name.size(), lengths[refs[c]], own, counts[refs[c]], bound))
        expected |= std::uint64_t{1} << c;
    ASSERT_EQ(expected,
              bagBoundSurvivors(refs.data(), count, lengths.data(), counts.data(), name.size(), own, bound))
        << "round " << round;
  }
}
