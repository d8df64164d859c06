#include "matching/gramIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "matching/speedups.h"
#include "tests/support/nameArena.h"
#include "tests/support/randomName.h"

namespace {

// The plain version: for each gram (its bytes) and name length, the
// (name, position) of every occurrence, in name order.
using Occurrences = std::map<std::pair<std::string, std::size_t>, std::vector<std::pair<std::uint32_t, std::uint32_t>>>;

Occurrences plainIndex(const std::vector<std::string>& names) {
  Occurrences all;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.size() > GramIndex::kLongest) continue;
    for (std::size_t g = 2; g <= 3; ++g) {
      if (g == 2 && name.size() > GramIndex::kShortLength) continue;
      for (std::size_t q = 0; q + g <= name.size(); ++q)
        all[{name.substr(q, g), name.size()}].emplace_back(i, static_cast<std::uint32_t>(q));
    }
  }
  return all;
}

// `occurrences` (of one gram in names of m bytes, in name order) in the
// order of the index's entries: by position block, then name.
std::vector<std::pair<std::uint32_t, std::uint32_t>> inBlockOrder(
    std::vector<std::pair<std::uint32_t, std::uint32_t>> occurrences, std::size_t m, std::size_t blocks) {
  if (m < GramIndex::kBlockedFrom) return occurrences;
  const std::size_t reciprocal = GramIndex::reciprocalOf(m);
  std::stable_sort(occurrences.begin(), occurrences.end(), [&](const auto& a, const auto& b) {
    return GramIndex::blockOf(a.second, reciprocal, blocks) < GramIndex::blockOf(b.second, reciprocal, blocks);
  });
  return occurrences;
}

// The (name, position) of each entry of gram `id` in names of m bytes, in
// stretch order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> entriesAt(const GramIndex& index, std::uint32_t id,
                                                               std::size_t m) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> read;
  const GramIndex::Stretch stretch = index.stretch(id, m, m);
  for (std::size_t e = 0; e < stretch.count; ++e) {
    const std::uint32_t entry = stretch.entries[e];
    read.emplace_back(GramIndex::nameOf(entry), GramIndex::positionOf(entry));
  }
  return read;
}

// The window test over the stretch of `gram` (id `id`) in names of `from`
// to `to` bytes, by each form, against the plain index's occurrences.
void expectWindowAsPlain(const GramIndex& index, const Occurrences& plain, const std::string& gram, std::uint32_t id,
                         std::size_t from, std::size_t to, const speedups::EntryWindow& window) {
  std::vector<std::uint32_t> expected;
  for (std::size_t m = from; m <= to; ++m) {
    const auto at = plain.find({gram, m});
    if (at == plain.end()) continue;
    for (const auto& [name, q] : inBlockOrder(at->second, m, index.blocksOf(id)))
      if ((name << 8 | q) < window.entryBelow && q - window.positionLow <= window.positionWidth &&
          m - q - window.fromEndLow <= window.fromEndWidth)
        expected.push_back(name);
  }
  std::vector<speedups::WindowForm> forms = {speedups::WindowForm::portable};
  if (speedups::hasAvx2Form()) forms.push_back(speedups::WindowForm::avx2);
  for (const speedups::WindowForm form : forms) {
    std::vector<std::uint32_t> got(index.stretch(id, from, to).count + speedups::kWindowSlack);
    got.resize(index.namesInWindow(form, id, from, to, window, got.data()));
    EXPECT_EQ(expected, got) << gram << ", lengths " << from << " to " << to;
  }
}

// With `someKept`, the index is counted in full but places the entries of
// about half its grams, chosen at random: those read as in the full index,
// the others hold no entries.
void expectSameAsPlainIn(const std::vector<std::string>& names, const NameArena& arena, GramIndex::Ids ids,
                         GramIndex::EndBytes ends, GramIndex::Blocks blocks, bool someKept, std::mt19937& rng) {
  GramIndex index;
  index.setBlocks(blocks);
  std::size_t kept = 0;
  if (someKept) {
    ASSERT_TRUE(index.countEvery(arena.view(), ids));
    std::vector<std::uint64_t> keep(names.size() * 20, 0);  // more than enough ids
    for (std::uint64_t& word : keep) word = std::uniform_int_distribution<std::uint64_t>()(rng);
    index.placeKept(arena.view(), keep, ends);
  } else {
    ASSERT_TRUE(index.build(arena.view(), nullptr, ids, ends));
  }
  EXPECT_EQ(ends == GramIndex::EndBytes::kept, index.hasEndBytes());
  const Occurrences plain = plainIndex(names);
  std::map<std::string, std::uint32_t> totals;
  for (const auto& [key, occurrences] : plain) totals[key.first] += static_cast<std::uint32_t>(occurrences.size());
  for (const auto& [gram, total] : totals) {
    const std::uint32_t id = index.idOf(gram.data(), gram.size());
    ASSERT_NE(GramIndex::kNoGram, id) << gram;
    EXPECT_EQ(total, index.total(id)) << gram;
  }
  for (const auto& gramAtLength : plain) {
    const auto& key = gramAtLength.first;
    const auto& occurrences = gramAtLength.second;
    const std::uint32_t id = index.idOf(key.first.data(), key.first.size());
    if (!index.holdsEntries(id)) continue;
    ++kept;
    ASSERT_EQ(inBlockOrder(occurrences, key.second, index.blocksOf(id)), entriesAt(index, id, key.second))
        << key.first << ", length " << key.second;
    if (blocks == GramIndex::Blocks::none) {
      EXPECT_EQ(1U, index.blocksOf(id));
    }
    if (blocks == GramIndex::Blocks::finest && key.second >= GramIndex::kBlockedFrom) {
      EXPECT_EQ(GramIndex::kMostBlocks, index.blocksOf(id));
    }
    // Other lengths hold none of its entries.
    for (const std::size_t m : {key.second - 1, key.second + 1})
      if (plain.count({key.first, m}) == 0) {
        EXPECT_TRUE(entriesAt(index, id, m).empty()) << key.first << " at " << m;
      }
    // A stretch over several lengths holds theirs one after the other:
    // short lengths, or lengths about this one.
    const std::size_t m = key.second;
    const bool near = rng() % 2 == 0;
    const std::size_t from = near ? m - std::min<std::size_t>(m, rng() % 5) : rng() % 20;
    const std::size_t to = from + rng() % (near ? 10 : 8);
    std::vector<std::uint32_t> joined;
    for (std::size_t length = from; length <= to; ++length) {
      const GramIndex::Stretch one = index.stretch(id, length, length);
      joined.insert(joined.end(), one.entries, one.entries + one.count);
    }
    const GramIndex::Stretch all = index.stretch(id, from, to);
    EXPECT_EQ(joined, std::vector<std::uint32_t>(all.entries, all.entries + all.count)) << key.first;
    // A window on both ends, with a limit on the names: near the start,
    // or anywhere in names of about this length.
    std::uint32_t low = static_cast<std::uint32_t>(rng() % 6), width = static_cast<std::uint32_t>(rng() % 5);
    std::uint32_t endLow = static_cast<std::uint32_t>(rng() % 10), endWidth = static_cast<std::uint32_t>(rng() % 6);
    if (near) {
      low = static_cast<std::uint32_t>(rng() % (m + 1));
      width = static_cast<std::uint32_t>(rng() % 30);
      endLow = static_cast<std::uint32_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(m) - low - width - rng() % 6));
      endWidth = static_cast<std::uint32_t>(width + rng() % 12);
    }
    const speedups::EntryWindow window{static_cast<std::uint32_t>(rng() % (names.size() + 1)) << 8, low, width, endLow,
                                       endWidth};
    expectWindowAsPlain(index, plain, key.first, id, from, to, window);
  }
  // Grams that no name holds.
  for (int i = 0; i < 200; ++i) {
    const std::string gram = {static_cast<char>(rng()), static_cast<char>(rng()), static_cast<char>(rng())};
    const bool held = totals.count(gram) != 0;
    EXPECT_EQ(held, index.idOf(gram.data(), 3) != GramIndex::kNoGram) << i;
  }
  if (!someKept) {
    EXPECT_EQ(plain.size(), kept);
  }
}

// Both layouts of the names: in list order, and by length as the finder
// has them (read length by length); ids through the hash table and
// through the direct table; every gram's entries placed, or some; with
// and without bytes from the end; without position blocks and with the
// most (or as chosen, for lists without long names).
void expectSameAsPlain(const std::vector<std::string>& names, std::mt19937& rng) {
  bool anyLong = false;
  for (const std::string& name : names) anyLong = anyLong || name.size() >= GramIndex::kBlockedFrom;
  const std::vector<GramIndex::Blocks> blockings =
      anyLong ? std::vector<GramIndex::Blocks>{GramIndex::Blocks::none, GramIndex::Blocks::finest}
              : std::vector<GramIndex::Blocks>{GramIndex::Blocks::automatic};
  for (const bool byLength : {false, true}) {
    for (const GramIndex::Ids ids : {GramIndex::Ids::hashed, GramIndex::Ids::direct}) {
      for (const bool someKept : {false, true}) {
        for (const GramIndex::EndBytes ends : {GramIndex::EndBytes::kept, GramIndex::EndBytes::spared}) {
          for (const GramIndex::Blocks blocks : blockings) {
            SCOPED_TRACE(std::string(byLength ? "by length" : "in list order") +
                         (ids == GramIndex::Ids::direct ? ", direct ids" : ", hashed ids") +
                         (someKept ? ", some kept" : "") + (ends == GramIndex::EndBytes::kept ? "" : ", no end bytes") +
                         (blocks == GramIndex::Blocks::finest ? ", most blocks" : ""));
            expectSameAsPlainIn(names, NameArena(names, byLength), ids, ends, blocks, someKept, rng);
          }
        }
      }
    }
  }
}

}  // namespace

TEST(GramIndex, SameAsThePlainIndexOnRandomLists) {
  // Small alphabets (grams repeated within and across names), all bytes
  // (NUL and 0xff included), names of 0 to 300 bytes (those past 255 are
  // left out), 2-byte grams around the 10-byte boundary.
  std::mt19937 rng(5);
  for (const int alphabet : {2, 5, 26, 256}) {
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) {
      const std::size_t length = i % 50 == 0 ? rng() % 301 : rng() % 24;
      names.push_back(randomName(rng, length, alphabet));
    }
    expectSameAsPlain(names, rng);
  }
}

TEST(GramIndex, LongNamesInPositionBlocks) {
  // Names of 28 to 90 bytes over small alphabets (a gram at many
  // positions of one name, in many blocks), and a list dense enough that
  // the automatic choice gives blocks, against the same list without.
  std::mt19937 rng(41);
  for (const int alphabet : {3, 26}) {
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) names.push_back(randomName(rng, 28 + rng() % 63, alphabet));
    expectSameAsPlain(names, rng);
  }
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back(randomName(rng, 40 + rng() % 3, 3));
  const NameArena arena(names, true);
  GramIndex blocked, plain;
  plain.setBlocks(GramIndex::Blocks::none);
  ASSERT_TRUE(blocked.build(arena.view()));
  ASSERT_TRUE(plain.build(arena.view()));
  const std::uint32_t id = blocked.idOf("abc", 3);
  ASSERT_NE(GramIndex::kNoGram, id);
  EXPECT_GT(blocked.blocksOf(id), 1U);
  const speedups::EntryWindow window{static_cast<std::uint32_t>(2000) << 8, 10, 6, 20, 8};
  for (const speedups::WindowForm form : {speedups::WindowForm::portable, speedups::fastestWindowForm()}) {
    std::vector<std::uint32_t> a(blocked.stretch(id, 38, 44).count + speedups::kWindowSlack);
    std::vector<std::uint32_t> b(plain.stretch(plain.idOf("abc", 3), 38, 44).count + speedups::kWindowSlack);
    a.resize(blocked.namesInWindow(form, id, 38, 44, window, a.data()));
    b.resize(plain.namesInWindow(form, plain.idOf("abc", 3), 38, 44, window, b.data()));
    EXPECT_FALSE(a.empty());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(b, a);
  }
}

TEST(GramIndex, ManyDistinctGrams) {
  // More than 65,536 distinct grams: ids past 16 bits.
  std::mt19937 rng(9);
  std::vector<std::string> names;
  for (int i = 0; i < 12000; ++i) {
    std::string name(12, '\0');
    for (char& c : name) c = static_cast<char>(rng() % 256);
    names.push_back(name);
  }
  expectSameAsPlain(names, rng);
}

TEST(GramIndex, EmptyAndShortNames) {
  const std::vector<std::string> names = {"", "a", "ab", "abc", "", "ab"};
  std::mt19937 rng(1);
  expectSameAsPlain(names, rng);
  const NameArena none(std::vector<std::string>{"", "x"});
  GramIndex index;
  ASSERT_TRUE(index.build(none.view()));
  EXPECT_EQ(GramIndex::kNoGram, index.idOf("x", 2));
}

// An index of selected grams, each at chosen positions per length, and the
// counting pass: against the plain index filtered the same way. Some grams
// are held everywhere or (`withEverywhere` false) none, which takes the
// scan without a branch; names in list order and by length.
TEST(GramIndex, SelectedGramsAtSelectedPlacesAndCounts) {
  std::mt19937 rng(17);
  std::vector<std::string> names;
  for (int i = 0; i < 500; ++i) {
    names.push_back(randomName(rng, rng() % 20, 3));
  }
  const Occurrences plain = plainIndex(names);
  for (const bool withEverywhere : {true, false}) {
    for (const bool byLength : {false, true}) {
      SCOPED_TRACE(std::string(withEverywhere ? "some everywhere" : "none everywhere") +
                   (byLength ? ", by length" : ", in list order"));
      const NameArena arena(names, byLength);
      // Every gram of 2 or 3 bytes over the alphabet: some everywhere, some
      // at a range of positions at some lengths, the rest left out.
      GramKeySet selected;
      GramKeySet everywhere;
      std::map<std::pair<std::string, std::size_t>, std::pair<std::size_t, std::size_t>> ranges;
      std::map<std::string, bool> whole;
      for (const auto& [key, occurrences] : plain) {
        const std::string& gram = key.first;
        if (whole.try_emplace(gram, withEverywhere && rng() % 4 == 0).second) {
          everywhere.add(GramIndex::keyOf(gram.data(), gram.size()));
          if (whole[gram]) selected.add(GramIndex::keyOf(gram.data(), gram.size()));
        }
        if (!whole[gram] && rng() % 2 == 0) {
          const std::size_t low = rng() % 20;
          const std::size_t high = low + rng() % 6;
          ranges[key] = {low, high};
          selected.add(GramIndex::keyOf(gram.data(), gram.size()), key.second, low, high);
        }
      }
      GramIndex index;
      ASSERT_TRUE(index.build(arena.view(), &selected));
      GramIndex counts;
      counts.count(arena.view(), everywhere);
      std::map<std::string, std::uint32_t> totals;
      for (const auto& [key, occurrences] : plain) totals[key.first] += static_cast<std::uint32_t>(occurrences.size());
      for (const auto& [gram, total] : totals) EXPECT_EQ(total, counts.total(counts.idOf(gram.data(), gram.size())));
      for (const auto& [key, occurrences] : plain) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
        for (const auto& occurrence : occurrences) {
          const auto range = ranges.find(key);
          if (whole[key.first] || (range != ranges.end() && range->second.first <= occurrence.second &&
                                   occurrence.second <= range->second.second))
            expected.push_back(occurrence);
        }
        const std::uint32_t id = index.idOf(key.first.data(), key.first.size());
        std::vector<std::pair<std::uint32_t, std::uint32_t>> read;
        if (id != GramIndex::kNoGram) read = entriesAt(index, id, key.second);
        ASSERT_EQ(expected, read) << key.first << ", length " << key.second;
      }
    }
  }
}

// The set against a plain one: keys numbered in order of first add; held
// at every place added, at every place of a key held everywhere, and
// nowhere outside the hull of a key's ranges at a length (between two
// ranges only the place filter decides, which the plain set leaves open).
// Thousands of keys at one length make its buckets overflow and double.
namespace {

void checkHoldsWhatThePlainSetHolds(bool reserving) {
  std::mt19937 rng(23);
  GramKeySet set;
  if (reserving) set.reserve(20, 2000);
  std::map<std::uint32_t, std::uint32_t> numberOf;
  std::map<std::uint32_t, bool> whole;
  std::map<std::pair<std::uint32_t, std::size_t>, std::vector<std::pair<std::size_t, std::size_t>>> ranges;
  auto keyFrom = [&](unsigned spread) {
    const std::string gram = randomName(rng, rng() % 3 == 0 ? 2 : 3, spread);
    return GramIndex::keyOf(gram.data(), gram.size());
  };
  auto numberFor = [&](std::uint32_t key) {
    return numberOf.try_emplace(key, static_cast<std::uint32_t>(numberOf.size())).first->second;
  };
  for (int i = 0; i < 6000; ++i) {
    if (reserving && i % 97 == 0) set.reserve(rng() % 256, rng() % 64);
    const std::uint32_t key = keyFrom(i < 3000 ? 256 : 6);
    numberFor(key);
    if (i % 50 == 0) {
      set.add(key);
      whole[key] = true;
      continue;
    }
    const std::size_t m = i < 3000 ? 20 : rng() % 256;
    const std::size_t low = rng() % 256;
    const std::size_t high = std::min<std::size_t>(255, low + rng() % 8);
    set.add(key, m, low, high);
    ranges[{key, m}].emplace_back(low, high);
  }
  ASSERT_EQ(numberOf.size(), set.size());
  for (const auto& [key, number] : numberOf) {
    for (int probe = 0; probe < 20; ++probe) {
      const std::size_t m = probe < 4 ? 20 : rng() % 256;
      const std::size_t q = rng() % 256;
      const std::uint32_t got = set.numberAt(key, m, q);
      EXPECT_EQ(got != GramKeySet::kNotHeld, set.holds(key, m, q));
      if (got != GramKeySet::kNotHeld) {
        EXPECT_EQ(number, got) << key;
      }
      const auto found = ranges.find({key, m});
      bool inRange = false;
      std::size_t low = 255, high = 0;
      if (found != ranges.end())
        for (const auto& [from, to] : found->second) {
          inRange = inRange || (from <= q && q <= to);
          low = std::min(low, from);
          high = std::max(high, to);
        }
      if (whole.count(key) != 0 || inRange) {
        EXPECT_EQ(number, got) << key << " at " << m << ", " << q;
      } else if (q < low || q > high) {
        EXPECT_EQ(GramKeySet::kNotHeld, got) << key << " at " << m << ", " << q;
      }
    }
    // Every added place of the key.
    for (std::size_t m : {std::size_t{20}, std::size_t{rng() % 256}}) {
      const auto found = ranges.find({key, m});
      if (found == ranges.end()) continue;
      for (const auto& [from, to] : found->second)
        for (std::size_t q = from; q <= to; ++q) ASSERT_EQ(number, set.numberAt(key, m, q)) << key;
    }
  }
  // Keys never added.
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t key = keyFrom(256);
    if (numberOf.count(key) == 0) {
      EXPECT_FALSE(set.holds(key, rng() % 256, rng() % 256)) << key;
    }
  }
}

}  // namespace

// Either way: grown key by key, or with room made for some lengths'
// keys first and again while keys are held there (reserve).
TEST(GramKeySet, HoldsWhatThePlainSetHolds) {
  for (const bool reserving : {false, true}) {
    SCOPED_TRACE(reserving ? "room made" : "grown");
    checkHoldsWhatThePlainSetHolds(reserving);
  }
}
