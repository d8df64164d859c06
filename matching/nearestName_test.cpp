#include "matching/nearestName.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "matching/firstMatch.h"
#include "matching/levenshtein.h"
#include "matching/speedups.h"
#include "tests/model/plainModel.h"
#include "tests/support/engineShortcuts.h"
#include "tests/support/lists.h"
#include "tests/support/randomName.h"

namespace {

constexpr float kSingle = 0.2675F;
constexpr double kDouble = 0.2675;

const speedups::WindowForm kForms[] = {speedups::WindowForm::portable, speedups::WindowForm::avx2};

// `base` with `edits` random substitutions, insertions and deletions.
std::string edited(std::mt19937& rng, std::string base, std::size_t edits, unsigned alphabet) {
  for (; edits > 0; --edits) {
    const std::size_t at = base.empty() ? 0 : rng() % base.size();
    const char byte = randomName(rng, 1, alphabet)[0];
    switch (rng() % 3) {
      case 0:
        if (!base.empty()) base[at] = byte;
        break;
      case 1: base.insert(base.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
      default:
        if (!base.empty()) base.erase(at, 1);
        break;
    }
  }
  return base;
}

struct Query {
  std::string name;
  std::int64_t bound;
  std::size_t from;
};

void expectAsPlain(FirstMatchFinder& finder, const std::vector<std::string>& refs, const Query& q,
                   const plainmodel::Nearest& want) {
  const NearestName got = finder.nearest(q.name, q.bound, q.from);
  const long long gotRef = got.reference == NearestName::none ? -1 : static_cast<long long>(got.reference);
  ASSERT_EQ(want.reference, gotRef) << "name '" << q.name << "' bound " << q.bound << " from " << q.from << " of "
                                    << refs.size();
  if (want.reference >= 0) {
    EXPECT_EQ(want.distance, static_cast<long long>(got.distance));
  }
}

}  // namespace

// The bound is the literal d < 2 * (n * factor) of the program's precision,
// for every length up to past where the precisions part and far beyond.
TEST(SuggestionBound, IsTwiceTheToleranceInEachPrecision) {
  for (const bool single : {true, false}) {
    const Tolerance tolerance = single ? Tolerance(kSingle) : Tolerance(kDouble);
    for (const std::size_t start :
         {std::size_t{0}, std::size_t{180}, std::size_t{380}, std::size_t{16777200}, std::size_t{123456789}}) {
      for (std::size_t n = start; n < start + 40; ++n) {
        const std::int64_t bound = suggestionBound(tolerance, n);
        if (bound >= 0) {
          EXPECT_TRUE(plainmodel::suggested(bound, n, single)) << n;
        }
        EXPECT_FALSE(plainmodel::suggested(bound + 1, n, single)) << n;
      }
    }
  }
  // Where the two precisions part: 200 bytes give exactly 107 in double
  // precision, just above it in single precision.
  EXPECT_EQ(107, suggestionBound(Tolerance(kSingle), 200));
  EXPECT_EQ(106, suggestionBound(Tolerance(kDouble), 200));
  EXPECT_EQ(-1, suggestionBound(Tolerance(kSingle), 0));
  EXPECT_EQ(0, suggestionBound(Tolerance(kDouble), 1));
}

// The finder's nearest() against the full scan on seeded random lists: the
// bounds a change table asks (twice the tolerance for every name, one less
// than the repair's distance after its reference for a repaired one) and
// random ones, in both precisions, both preparations and both window forms,
// on lists too short for the index and long enough for it, and on one
// with many references of each length (more than a block of the lanes that
// take the references of one length side by side).
TEST(NearestName, AgreesWithFullScanOnRandomLists) {
  for (unsigned seed = 1; seed <= 7; ++seed) {
    std::mt19937 rng(seed);
    const unsigned alphabet = seed % 3 == 0 ? 256 : 4 + seed;
    const std::size_t count = seed == 7 ? 4000 : seed % 2 == 0 ? 40 : 300;
    std::vector<std::string> bases;
    for (int b = 0; b < 12; ++b) bases.push_back(randomName(rng, 3 + rng() % 36, alphabet));
    std::vector<std::string> refs;
    for (std::size_t i = 0; i < count; ++i)
      refs.push_back(i % 17 == 0 ? std::string() : edited(rng, bases[rng() % bases.size()], rng() % 12, alphabet));
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back(edited(rng, bases[rng() % bases.size()], rng() % 10, alphabet));
    names.push_back(std::string());
    names.push_back(refs[5]);
    const ReferenceList list = referenceListOf(refs);
    for (const bool single : {true, false}) {
      const Tolerance tolerance = single ? Tolerance(kSingle) : Tolerance(kDouble);
      std::vector<Query> queries;
      for (const std::string& name : names) {
        queries.push_back(Query{name, suggestionBound(tolerance, name.size()), 0});
        queries.push_back(Query{name, static_cast<std::int64_t>(rng() % (name.size() + 3)) - 1, 0});
        const long long first = plainmodel::firstMatch(name, refs, single);
        if (first >= 0) {
          const auto j = static_cast<std::size_t>(first);
          queries.push_back(Query{name, levenshteinDistance(name, refs[j]) - 1, j + 1});
        }
      }
      std::vector<plainmodel::Nearest> wanted;
      for (const Query& q : queries) wanted.push_back(plainmodel::nearest(q.name, refs, q.bound, q.from));
      std::vector<std::string_view> given(names.begin(), names.begin() + 3);
      for (const speedups::WindowForm form : kForms) {
        FirstMatchFinder full = fullFinder(list, tolerance, form);
        FirstMatchFinder deck = finderFor(list, tolerance, given, FirstMatchFinder::Preparation::givenNames, form);
        for (std::size_t q = 0; q < queries.size(); ++q) {
          expectAsPlain(full, refs, queries[q], wanted[q]);
          expectAsPlain(deck, refs, queries[q], wanted[q]);
        }
      }
    }
  }
}

// The edges, each on a list long enough for the index (64 fillers far from
// every name, then the references of the case): ties go to the first in
// list order, also where the search takes references by length; a distance
// equal to the bound counts, one above it does not; an empty name and a
// negative bound have no answer; names longer than 255 bytes are answered
// by the full scan.
TEST(NearestName, Edges) {
  const std::string longName(300, 'q');
  std::string longNear = longName;
  longNear[10] = 'x';
  longNear[200] = 'y';
  struct Case {
    const char* what;
    std::vector<std::string> refs;  // after the fillers
    std::string name;
    std::int64_t bound;
    std::size_t from;     // counted after the fillers
    long long reference;  // counted after the fillers, -1: none
    long long distance;
  };
  const std::vector<Case> cases = {
      {"tie, same length", {"abcdefXhij", "abcdefYhij"}, "abcdefghij", 5, 0, 0, 1},
      {"tie, the later one shorter", {"abcdefghijXY", "abXdefghYj"}, "abcdefghij", 5, 0, 0, 2},
      {"nearer later", {"abcdeXXXij", "abcdefghiX"}, "abcdefghij", 5, 0, 1, 1},
      {"at the bound", {"abcXXXghij"}, "abcdefghij", 3, 0, 0, 3},
      {"above the bound", {"abcXXXghij"}, "abcdefghij", 2, 0, -1, -1},
      {"identical", {"abcdefghiX", "abcdefghij"}, "abcdefghij", 5, 0, 1, 0},
      {"before from", {"abcdefghiX", "abcdeXghiX"}, "abcdefghij", 5, 1, 1, 2},
      {"index path",
       {"Emberclaw Drake of the Sky", "Emberclaw Drake of the Skies"},
       "Emberclaw Drake of the Skie",
       2,
       0,
       1,
       1},
      {"index path, tie",
       {"Emberclaw Drake of the Skiy", "Emberclaw Drake of the Skies"},
       "Emberclaw Drake of the Skie",
       2,
       0,
       0,
       1},
      {"empty name, an empty reference", {"a", ""}, "", 5, 0, 1, 0},
      {"empty name, its own bound", {"a", ""}, "", suggestionBound(Tolerance(kSingle), 0), 0, -1, -1},
      {"negative bound", {"abcdefghij"}, "abcdefghij", -1, 0, -1, -1},
      {"long name", {longNear, longName + "zz"}, longName, 5, 0, 0, 2},
      {"long name, bound 0", {longNear, longName}, longName, 0, 0, 1, 0},
  };
  for (const speedups::WindowForm form : kForms) {
    for (const Case& c : cases) {
      std::vector<std::string> refs;
      for (int i = 0; i < 64; ++i) refs.push_back(std::string(12, static_cast<char>('K' + i % 8)) + "#");
      refs.insert(refs.end(), c.refs.begin(), c.refs.end());
      const ReferenceList list = referenceListOf(refs);
      for (const Tolerance tolerance : {Tolerance(kSingle), Tolerance(kDouble)}) {
        FirstMatchFinder finder = fullFinder(list, tolerance, form);
        const NearestName got = finder.nearest(c.name, c.bound, 64 + c.from);
        if (c.reference < 0) {
          EXPECT_EQ(NearestName::none, got.reference) << c.what;
          continue;
        }
        EXPECT_EQ(static_cast<std::size_t>(64 + c.reference), got.reference) << c.what;
        EXPECT_EQ(static_cast<std::size_t>(c.distance), got.distance) << c.what;
        const plainmodel::Nearest plain = plainmodel::nearest(c.name, refs, c.bound, 64 + c.from);
        EXPECT_EQ(plain.reference, static_cast<long long>(got.reference)) << c.what;
      }
    }
  }
}
