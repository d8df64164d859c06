#include "matching/firstMatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "matching/speedups.h"
#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"
#include "tests/support/lists.h"

namespace {

// The factors of the programs: restoreCards::L_TOLERANCE (single precision)
// and onepass's `tolerance` (double precision).
constexpr float kSingle = 0.2675F;
constexpr double kDouble = 0.2675;

// Random names over a small alphabet that straddles 0x80 (or all bytes), and
// copies of them with a chosen number of edits, so that many pairs lie at
// and around the largest passing distance.
class Names {
 public:
  Names(unsigned seed, int alphabet) : rng(seed), alphabetSize(alphabet) {}

  char byte() { return static_cast<char>(alphabetSize == 256 ? rng() % 256 : 0x7e + rng() % alphabetSize); }

  std::string random(std::size_t length) {
    std::string s(length, '\0');
    for (char& c : s) c = byte();
    return s;
  }

  std::string edited(std::string s, std::size_t edits) {
    for (; edits > 0; --edits) {
      const std::size_t at = s.empty() ? 0 : rng() % s.size();
      switch (rng() % 4) {
        case 0:
          if (!s.empty()) s[at] = byte();
          break;
        case 1: s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), byte()); break;
        case 2:
          if (!s.empty()) s.erase(at, 1);
          break;
        default:
          if (at + 1 < s.size()) std::swap(s[at], s[at + 1]);
          break;
      }
    }
    return s;
  }

  std::size_t below(std::size_t n) { return n == 0 ? 0 : rng() % n; }

  // `count` capitalised words of 2 to 8 letters.
  std::vector<std::string> words(int count) {
    std::vector<std::string> out;
    for (int w = 0; w < count; ++w) {
      std::string word(1, static_cast<char>('A' + below(26)));
      for (std::size_t len = 1 + below(7); len > 0; --len) word += static_cast<char>('a' + below(26));
      out.push_back(word);
    }
    return out;
  }

  // Words drawn from `vocabulary`, joined by spaces and cut to `length`.
  std::string joined(const std::vector<std::string>& vocabulary, std::size_t length) {
    std::string s;
    while (s.size() < length) s += (s.empty() ? "" : " ") + vocabulary[below(vocabulary.size())];
    s.resize(length);
    return s;
  }

  std::mt19937 rng;
  int alphabetSize;
};

// Each finder, in both precisions and with each form of the window test,
// against the plain model: one prepared in full for any name, and two for
// every other query name (the others fall back to the complete full
// preparation): the one for the given names alone and the full one placed
// for their cuts.
void expectSameAsFullTable(const std::vector<std::string>& references, const std::vector<std::string>& queries,
                           const std::string& what) {
  std::vector<std::string_view> given;
  for (std::size_t i = 0; i < queries.size(); i += 2) given.push_back(queries[i]);
  using Preparation = FirstMatchFinder::Preparation;
  std::vector<speedups::WindowForm> forms = {speedups::WindowForm::portable};
  if (speedups::hasAvx2Form()) forms.push_back(speedups::WindowForm::avx2);
  const ReferenceList list = referenceListOf(references);
  // The plain model's answers, once for every form and pass.
  std::vector<std::size_t> expectedSingle, expectedDouble;
  for (const std::string& q : queries) {
    for (const bool singlePrecision : {true, false}) {
      const long long first = plainmodel::firstMatch(q, references, singlePrecision);
      (singlePrecision ? expectedSingle : expectedDouble)
          .push_back(first < 0 ? FirstMatchFinder::none : static_cast<std::size_t>(first));
    }
  }
  for (const speedups::WindowForm form : forms) {
    const char* formName = form == speedups::WindowForm::avx2 ? "AVX2" : "portable";
    FirstMatchFinder single = fullFinder(list, kSingle, form);
    FirstMatchFinder dbl = fullFinder(list, kDouble, form);
    FirstMatchFinder givenSingle = finderFor(list, kSingle, given, Preparation::givenNames, form);
    FirstMatchFinder givenDouble = finderFor(list, kDouble, given, Preparation::givenNames, form);
    FirstMatchFinder placedSingle = finderFor(list, kSingle, given, Preparation::full, form);
    FirstMatchFinder placedDouble = finderFor(list, kDouble, given, Preparation::full, form);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass meets remembered answers
      for (std::size_t at = 0; at < queries.size(); ++at) {
        const std::string& q = queries[at];
        for (const bool singlePrecision : {true, false}) {
          const std::size_t expected = (singlePrecision ? expectedSingle : expectedDouble)[at];
          const char* precision = singlePrecision ? "single" : "double";
          FirstMatchFinder& finder = singlePrecision ? single : dbl;
          ASSERT_EQ(expected, finder.find(q))
              << what << ", name of " << q.size() << " bytes, " << precision << ", " << formName;
          FirstMatchFinder& prepared = singlePrecision ? givenSingle : givenDouble;
          ASSERT_EQ(expected, prepared.find(q)) << what << ", name of " << q.size() << " bytes, " << precision
                                                << ", prepared for given names, " << formName;
          FirstMatchFinder& placed = singlePrecision ? placedSingle : placedDouble;
          ASSERT_EQ(expected, placed.find(q)) << what << ", name of " << q.size() << " bytes, " << precision
                                              << ", full index placed for given names, " << formName;
        }
      }
    }
  }
}

}  // namespace

TEST(FirstMatch, CasesOfTheRule) {
  const std::vector<std::string> refs = {"Lanterns", "Lantern", "", "Stone Bridge", "ab", "Lantern\r", "Lantern"};
  struct Case {
    std::string name;
    std::size_t expected;
  };
  const Case cases[] = {
      {"Lantern", 0},  // the first passing reference wins over a later identical one
      {"lantern", 1},  // 2 edits from 'Lanterns', 1 from 'Lantern'
      {"Latnern", FirstMatchFinder::none},
      {"Sotne Bridge", 3},           // swapped neighbours cost 2, 12 bytes allow 3
      {"", FirstMatchFinder::none},  // not even the empty reference
      {"ab", 4},                     // short names pass only identical references
      {"ac", FirstMatchFinder::none},
  };
  const ReferenceList list = referenceListOf(refs);
  FirstMatchFinder finder = fullFinder(list, kSingle);
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, finder.find(c.name)) << c.name;
    EXPECT_EQ(c.expected, fullFinder(list, kDouble).find(c.name)) << c.name;
  }
  EXPECT_EQ(0u, finder.find("Lantern"));
  // A carriage return left on a reference is one more edit.
  EXPECT_EQ(0u, fullFinder(referenceListOf({"Lantern\r"}), kSingle).find("Lantern"));
  EXPECT_EQ(FirstMatchFinder::none, fullFinder(referenceListOf({"ab\r"}), kSingle).find("ab"));
  EXPECT_EQ(FirstMatchFinder::none, fullFinder(ReferenceList{}, kSingle).find("Lantern"));
}

TEST(FirstMatch, FourHundredBytesAtDistance107PassesOnlyInSinglePrecision) {
  const std::string name(400, 'a');
  std::vector<std::string> refs(100, std::string(300, 'b'));
  refs.push_back(std::string(293, 'a') + std::string(107, 'b'));  // 107 substitutions
  refs.push_back(std::string(294, 'a') + std::string(106, 'b'));
  const ReferenceList list = referenceListOf(refs);
  EXPECT_EQ(100u, fullFinder(list, kSingle).find(name));
  EXPECT_EQ(101u, fullFinder(list, kDouble).find(name));
}

// The one decision between the preparations at the edges of its rules:
// the given names' preparation needs at least 128 references per card and
// at most 512 cards, the full index placed for the given names at least
// 16 references per card; no card, or no reference, is an edge of its own.
TEST(FirstMatch, PreparationForTheCountsOfCardsAndReferences) {
  using Preparation = FirstMatchFinder::Preparation;
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  struct Case {
    std::size_t cards;
    std::size_t references;
    Preparation expected;
  };
  const Case cases[] = {
      {0, 0, Preparation::givenNames},  // nothing to prepare for
      {0, 5000, Preparation::givenNames},
      {1, 0, Preparation::full},  // no reference at all
      {1, 15, Preparation::full},
      {1, 16, Preparation::fullPlaced},
      {1, 127, Preparation::fullPlaced},
      {1, 128, Preparation::givenNames},
      {40, 40 * 16 - 1, Preparation::full},
      {40, 40 * 128 - 1, Preparation::fullPlaced},
      {40, 40 * 128, Preparation::givenNames},
      {512, 512 * 128 - 1, Preparation::fullPlaced},
      {512, 512 * 128, Preparation::givenNames},
      {513, 513 * 128, Preparation::fullPlaced},  // too many cards for the given names', however long the list
      {513, 513 * 16 - 1, Preparation::full},
      {513, most, Preparation::fullPlaced},
      {most / 64, most, Preparation::fullPlaced},  // 128 references per card would wrap around
      {most / 16 + 1, most, Preparation::full},    // and 16 too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, FirstMatchFinder::preparationFor(c.cards, c.references))
        << c.cards << " cards, " << c.references << " references";
  }
}

TEST(FirstMatch, SameAsTheFullTableOnRandomLists) {
  // Lists of 40 names (scanned) and of 300 (indexed), names of 0 to 210
  // bytes; queries are edited copies at k-1, k and k+1 edits, random names,
  // names of every length up to 60, empty names, and names whose identical
  // reference stands late in the list.
  unsigned seed = 1;
  for (const int alphabet : {2, 3, 4, 26, 256}) {
    for (const std::size_t listSize : {std::size_t{40}, std::size_t{300}}) {
      Names names(seed++, alphabet);
      std::vector<std::string> refs;
      std::vector<std::string> queries;
      for (std::size_t i = 0; i < listSize; ++i) {
        const std::size_t r = names.below(10);
        if (r == 0 && !refs.empty())
          refs.push_back(refs[names.below(refs.size())]);  // duplicate
        else if (r == 1 && !refs.empty())
          refs.push_back(names.edited(refs[names.below(refs.size())], 1 + names.below(4)));
        else if (r == 2)
          refs.push_back(std::string());
        else
          refs.push_back(names.random(names.below(10) == 0 ? names.below(211) : 1 + names.below(40)));
      }
      for (std::size_t i = 0; i < 120; ++i) {
        const std::string& base = refs[names.below(refs.size())];
        const auto k =
            static_cast<std::size_t>(std::max<std::int64_t>(0, largestPassingDistance(base.size(), kSingle)));
        queries.push_back(names.edited(base, k + names.below(3) - (k > 0 ? 1 : 0)));
      }
      for (std::size_t n = 0; n <= 60; ++n) queries.push_back(names.random(n));
      for (std::size_t i = 0; i < 10; ++i) queries.push_back(names.random(names.below(211)));
      queries.push_back(std::string());
      // An identical reference late in the list, with and without an earlier near one.
      refs.push_back(names.random(20));
      queries.push_back(refs.back());
      refs.push_back(names.edited(refs.back(), 2));
      refs.push_back(names.edited(refs.back(), 3));
      queries.push_back(refs.back());
      expectSameAsFullTable(refs, queries,
                            "alphabet " + std::to_string(alphabet) + ", " + std::to_string(listSize) + " references");
    }
  }
}

TEST(FirstMatch, SameAsTheFullTableAroundEveryThresholdStep) {
  // For each length n where the largest passing distance steps up (and its
  // neighbours), references at exactly k and k+1 edits from a base name.
  Names names(77, 3);
  std::vector<std::string> refs;
  std::vector<std::string> queries;
  for (std::size_t n = 1; n <= 130; ++n) {
    if (largestPassingDistance(n, kSingle) == largestPassingDistance(n - 1, kSingle) &&
        largestPassingDistance(n + 1, kSingle) == largestPassingDistance(n, kSingle))
      continue;
    const std::string base = names.random(n);
    const auto k = static_cast<std::size_t>(largestPassingDistance(n, kSingle));
    for (std::size_t extra = 0; extra < 3; ++extra) refs.push_back(names.edited(base, k + extra));
    queries.push_back(base);
  }
  ASSERT_GE(refs.size(), 64u);  // enough for the index to be used
  expectSameAsFullTable(refs, queries, "threshold steps");
}

TEST(FirstMatch, SameAsTheFullTableOnWordLikeNames) {
  // Names of one to five words from a small vocabulary, so that many
  // references share grams at nearby positions, as real card names do; cards
  // are edited copies with up to one edit more than their name allows.
  Names names(2026, 26);
  const std::vector<std::string> words = names.words(60);
  auto name = [&] {
    std::string s = words[names.below(words.size())];
    for (std::size_t extra = names.below(5); extra > 0; --extra)
      s += (names.below(8) == 0 ? " of " : " ") + words[names.below(words.size())];
    return s;
  };
  std::vector<std::string> refs;
  for (int i = 0; i < 1500; ++i) refs.push_back(name());
  std::vector<std::string> queries;
  for (int i = 0; i < 250; ++i) {
    const std::string& base = refs[names.below(refs.size())];
    const auto k = static_cast<std::size_t>(std::max<std::int64_t>(0, largestPassingDistance(base.size(), kSingle)));
    queries.push_back(i % 10 == 0 ? name() : names.edited(base, names.below(k + 2)));
  }
  expectSameAsFullTable(refs, queries, "word-like names");
}

TEST(FirstMatch, SameAsTheFullTableWithManyBytesOfOneClass) {
  // Reference byte counts are kept per class of bytes and capped at 15:
  // names with runs of 10 to 40 bytes of one value or of a few, so that
  // counts lie on both sides of the cap whichever classes the list's bytes
  // give, with references at k and k + 1 edits, in a list long enough for
  // the index.
  Names names(31, 4);
  const std::string runs[] = {"a", "A", "!", "aA!", "q1"};
  std::vector<std::string> refs;
  std::vector<std::string> queries;
  for (std::size_t count = 10; count <= 40; count += 3) {
    for (const std::string& run : runs) {
      std::string base;
      while (base.size() < count) base += run;
      base += names.random(names.below(12));
      const auto k = static_cast<std::size_t>(largestPassingDistance(base.size(), kSingle));
      for (std::size_t extra = 0; extra < 2; ++extra) refs.push_back(names.edited(base, k + extra));
      queries.push_back(base);
      queries.push_back(names.edited(base, 1));
    }
  }
  ASSERT_GE(refs.size(), 64u);
  expectSameAsFullTable(refs, queries, "many bytes of one class");
}

TEST(FirstMatch, SameAsTheFullTableOnLongNames) {
  // Names of words joined to 150 to 2,000 bytes, most of them past 255
  // (where a gram index holds no reference), in lists long enough for the
  // index: cards edited by about their bound (k - 1 to k + 1 edits), names
  // of 200 to 255 bytes whose near references are 256 bytes or longer
  // (n + k past 255: the long references come first, in order, then the
  // index), each also with a nearer reference later in the list, and
  // unrelated long names. Word-like names and names over 4 letters.
  for (const int alphabet : {26, 4}) {
    Names names(alphabet == 26 ? 5150 : 5151, alphabet);
    const std::vector<std::string> words = names.words(40);
    auto name = [&](std::size_t length) { return alphabet == 26 ? names.joined(words, length) : names.random(length); };
    auto bound = [](std::size_t n) {
      return static_cast<std::size_t>(std::max<std::int64_t>(0, largestPassingDistance(n, kSingle)));
    };
    std::vector<std::string> refs;
    std::vector<std::string> queries;
    for (int i = 0; i < 90; ++i) {
      const std::size_t r = names.below(10);
      const std::size_t length = r < 2   ? 150 + names.below(110)
                                 : r < 9 ? 256 + names.below(300)
                                         : 600 + names.below(1401);
      if (i > 10 && names.below(6) == 0)
        refs.push_back(names.edited(refs.at(names.below(refs.size())), 1 + names.below(20)));
      else
        refs.push_back(name(length));
    }
    for (int i = 0; i < 24; ++i) {
      const std::string& base = refs[names.below(refs.size())];
      const std::size_t k = bound(base.size());
      queries.push_back(names.edited(base, k + names.below(3) - 1));
    }
    for (int i = 0; i < 6; ++i) {
      // A name of 200 to 255 bytes near a reference of 256 or more (cut from
      // its end), and a nearer one of its own length later in the list.
      std::string base = name(260 + names.below(40));
      refs.insert(refs.begin() + static_cast<std::ptrdiff_t>(names.below(refs.size())), base);
      const std::string q = base.substr(0, 200 + names.below(56));
      queries.push_back(q);
      refs.push_back(names.edited(q, 2));
      queries.push_back(names.edited(q, names.below(bound(q.size()) + 1)));
    }
    for (int i = 0; i < 4; ++i) queries.push_back(name(200 + names.below(1801)));
    expectSameAsFullTable(refs, queries, "long names over " + std::to_string(alphabet) + " letters");
  }
}

TEST(FirstMatch, SameAsTheFullTableWhereTheBoundCountsPieces) {
  // Names of 44 to 255 bytes, where k is 11 or more and, from 12 on, the
  // index counts the pieces each reference holds in their windows: references at k - 1
  // to k + 1 edits from a base name, the edits at random, crowded at one
  // end or evenly spaced (see `edited`), an earlier one
  // just past k before a later one within it, and unrelated names of the
  // same lengths. Word-like names and names over 3 letters.
  for (const int alphabet : {26, 3}) {
    Names names(alphabet == 26 ? 6160 : 6161, alphabet);
    const std::vector<std::string> words = names.words(50);
    auto name = [&](std::size_t length) { return alphabet == 26 ? names.joined(words, length) : names.random(length); };
    // `edits` edits, at random (0), crowded at the start (1) or at the end
    // (2), or one every n / edits bytes, all insertions, deletions or
    // substitutions (3, 4, 5): each in a piece of its own, which leaves
    // about as many pieces unchanged as a reference within k must hold,
    // furthest from their places.
    auto edited = [&](const std::string& base, std::size_t edits, int where) {
      if (where == 0 || edits == 0) return names.edited(base, edits);
      if (where >= 3) {
        std::string out;
        const std::size_t step = base.size() / edits;
        for (std::size_t at = 0; at < base.size(); ++at) {
          const bool edit = at % step == step / 2 && at / step < edits;
          if (edit && where == 3) out += names.byte();
          if (!edit || where == 3) out += base[at];
          if (edit && where == 5) out += static_cast<char>(base[at] ^ 0x40);
        }
        return out;
      }
      const std::size_t part = std::min(base.size(), 2 * edits);
      if (where == 1) return names.edited(base.substr(0, part), edits) + base.substr(part);
      return base.substr(0, base.size() - part) + names.edited(base.substr(base.size() - part), edits);
    };
    auto bound = [](std::size_t n) { return static_cast<std::size_t>(largestPassingDistance(n, kSingle)); };
    std::vector<std::string> refs;
    std::vector<std::string> queries;
    for (int i = 0; i < 40; ++i) refs.push_back(name(44 + names.below(212)));
    for (int i = 0; i < 36; ++i) {
      const std::string base = name(44 + names.below(212));
      const std::size_t k = bound(base.size());
      const int where = i % 6;
      refs.insert(refs.begin() + static_cast<std::ptrdiff_t>(names.below(refs.size())), edited(base, k + 1, where));
      refs.push_back(edited(base, k - names.below(2), where));
      queries.push_back(base);
      queries.push_back(edited(base, names.below(3), where));
    }
    for (int i = 0; i < 6; ++i) queries.push_back(name(44 + names.below(212)));
    expectSameAsFullTable(refs, queries, "names counted by pieces, over " + std::to_string(alphabet) + " letters");
  }
}

TEST(FirstMatch, SameAsTheFullTableWhereMostNamesPass255Bytes) {
  // Names of 256 to 700 bytes (the long gram index's count filter) and of
  // 201 to 255 whose bound reaches past 255: references at k and k + 1
  // edits, the edits at random, crowded at one end or one every n / edits
  // bytes (each in a piece of its own, the furthest the windows allow),
  // the one past k earlier in the list than the one within k, references
  // shorter than 256 bytes within k of a longer name (cut from its end),
  // and unrelated names of the same lengths. Word-like names and names
  // over 3 letters.
  for (const int alphabet : {26, 3}) {
    Names names(alphabet == 26 ? 7170 : 7171, alphabet);
    const std::vector<std::string> words = names.words(60);
    auto name = [&](std::size_t length) { return alphabet == 26 ? names.joined(words, length) : names.random(length); };
    auto bound = [](std::size_t n) { return static_cast<std::size_t>(largestPassingDistance(n, kSingle)); };
    auto edited = [&](const std::string& base, std::size_t edits, int where) {
      if (where == 0 || edits == 0) return names.edited(base, edits);
      if (where == 3) {
        std::string out;
        const std::size_t step = base.size() / edits;
        for (std::size_t at = 0; at < base.size(); ++at)
          out += at % step == step / 2 && at / step < edits ? static_cast<char>(base[at] ^ 0x40) : base[at];
        return out;
      }
      const std::size_t part = std::min(base.size(), 2 * edits);
      if (where == 1) return names.edited(base.substr(0, part), edits) + base.substr(part);
      return base.substr(0, base.size() - part) + names.edited(base.substr(base.size() - part), edits);
    };
    std::vector<std::string> refs;
    std::vector<std::string> queries;
    for (int i = 0; i < 30; ++i) refs.push_back(name(201 + names.below(500)));
    for (int i = 0; i < 16; ++i) {
      const std::string base = name(i < 12 ? 256 + names.below(445) : 201 + names.below(55));
      const std::size_t k = bound(base.size());
      const int where = i % 4;
      refs.insert(refs.begin() + static_cast<std::ptrdiff_t>(names.below(refs.size())), edited(base, k + 1, where));
      refs.push_back(edited(base, k - names.below(2), where));
      queries.push_back(base);
      queries.push_back(edited(base, names.below(3), where));
    }
    for (int i = 0; i < 4; ++i) {
      // A name of 256 to 300 bytes within k of its first n - k bytes.
      const std::string base = name(256 + names.below(45));
      refs.insert(refs.begin() + static_cast<std::ptrdiff_t>(names.below(refs.size())),
                  base.substr(0, base.size() - bound(base.size())));
      queries.push_back(base);
    }
    for (int i = 0; i < 4; ++i) queries.push_back(name(256 + names.below(445)));
    ASSERT_GE(refs.size(), 64u);
    expectSameAsFullTable(refs, queries, "names past 255 bytes over " + std::to_string(alphabet) + " letters");
  }
}
