#include "matching/givenPreparation.h"

#include <algorithm>

namespace {

constexpr std::size_t kSampleEvery = 16;  // gram counts for the cuts

// The counts of the grams (GramIndex::keyOf) in a sample of the references,
// one in kSampleEvery of each length in the arena's order, by a 16-bit hash
// of the gram: any cut keeps the answer, the counts only decide how fast
// it is found, so grams of one hash may add up.
class SampleCounts {
 public:
  explicit SampleCounts(const IndexedNames& names) : counts(std::size_t{1} << 16, 0) {
    std::uint16_t* const at = counts.data();
    const auto count = [at](std::uint32_t key) {
      std::uint16_t& c = at[slotOf(key)];
      c = static_cast<std::uint16_t>(c + (c != 0xffff ? 1 : 0));
    };
    for (std::size_t m = 2; m <= GramIndex::kLongest; ++m) {
      const std::uint32_t from = names.lengthStarts[m], to = names.lengthStarts[m + 1];
      if (from == to) continue;
      const char* const first = names.bytes + names.start[names.order[from]];
      for (std::uint32_t i = 0; i < to - from; i += kSampleEvery) {
        const char* const name = first + std::size_t{i} * m;
        for (std::size_t q = 0; q + 3 <= m; ++q) count(GramIndex::keyOf(name + q, 3));
        if (m <= GramIndex::kShortLength)
          for (std::size_t q = 0; q + 2 <= m; ++q) count(GramIndex::keyOf(name + q, 2));
      }
    }
  }
  std::uint32_t of(std::uint32_t key) const { return counts[slotOf(key)]; }

 private:
  static std::size_t slotOf(std::uint32_t key) { return (key * 0x9E3779B97F4A7C15ULL) >> 48; }
  std::vector<std::uint16_t> counts;
};

}  // namespace

GivenPreparation::GivenPreparation(const PreparedReferences& references,
                                   const std::vector<std::string_view>& givenNames)
    : given(references.list(), givenNames), givenCuts(given.size()) {
  if (!references.indexable()) return;
  GramKeySet wanted;
  prepareCuts(references, givenNames, wanted);
  indexed = index.build(references.names(), &wanted);
  if (!indexed) index = GramIndex();
}

// The cut of every given name that has one, chosen from the counts of its
// grams in a sample of the references, and in `wanted` the grams of those
// cuts, the only ones the index then holds.
void GivenPreparation::prepareCuts(const PreparedReferences& references,
                                   const std::vector<std::string_view>& givenNames, GramKeySet& wanted) {
  const IndexedNames names = references.names();
  GramKeySet candidates;
  for (const std::string_view cardName : givenNames) {
    const std::uint32_t* at = given.numberOf(cardName, NameTable::hashOf(cardName));
    if (at == nullptr) continue;
    GivenCut& cutOf = givenCuts[*at];
    const std::int64_t largest = references.largestPassing(cardName.size());
    if (cutOf.gramLength != 0 || largest < 1 ||
        cardName.size() > GramIndex::kLongest)
      continue;
    cutOf.gramLength = cutGramLength(cardName.size(), static_cast<std::size_t>(largest), GramIndex::kShortLength);
    for (std::size_t p = 0; cutOf.gramLength != 0 && p + cutOf.gramLength <= cardName.size(); ++p)
      candidates.add(GramIndex::keyOf(cardName.data() + p, cutOf.gramLength));
  }
  const SampleCounts counts(names);
  CutWork work;
  // The places of every piece's gram, gathered first so that the set
  // makes room for the keys of each length at once.
  struct Place {
    std::uint32_t key;
    std::uint8_t m, low, high;
  };
  std::vector<Place> places;
  std::size_t atLength[GramIndex::kLongest + 1] = {};
  for (const std::string_view cardName : givenNames) {
    const std::uint32_t* at = given.numberOf(cardName, NameTable::hashOf(cardName));
    if (at == nullptr) continue;
    GivenCut& cutOf = givenCuts[*at];
    const std::size_t g = cutOf.gramLength;
    if (g == 0 || !cutOf.cut.empty()) continue;
    for (std::size_t p = 0; p + g <= cardName.size(); ++p) {
      work.countAt[p] = counts.of(GramIndex::keyOf(cardName.data() + p, g));
    }
    const auto k = static_cast<std::size_t>(references.largestPassing(cardName.size()));
    if (!chooseCut(cardName.size(), k, g, work.countAt, work.cutScratch, cutOf.cut)) {
      cutOf.cut.clear();
      cutOf.gramLength = 0;
      continue;
    }
    // Each piece's gram, at the places its window allows in references of
    // each length within k.
    const std::size_t n = cardName.size();
    for (const Piece& piece : cutOf.cut) {
      const std::uint32_t key = GramIndex::keyOf(cardName.data() + piece.gramStart, g);
      const std::size_t offset = piece.gramStart - piece.start;
      for (std::size_t m = n - k; m <= std::min(n + k, GramIndex::kLongest); ++m) {
        const Window window = pieceWindow(piece, n, k, m);
        if (window.low > window.high) continue;
        places.push_back(Place{key, static_cast<std::uint8_t>(m),
                               static_cast<std::uint8_t>(static_cast<std::size_t>(window.low) + offset),
                               static_cast<std::uint8_t>(static_cast<std::size_t>(window.high) + offset)});
        ++atLength[m];
      }
    }
  }
  for (std::size_t m = 0; m <= GramIndex::kLongest; ++m)
    if (atLength[m] != 0) wanted.reserve(m, atLength[m]);
  for (const Place& place : places) wanted.add(place.key, place.m, place.low, place.high);
}

bool GivenPreparation::plan(std::string_view query, std::uint64_t hash, NamePlan& plan) const {
  const std::uint32_t* at = given.numberOf(query, hash);
  if (at == nullptr) return false;
  const GivenCut& cutOf = givenCuts[*at];
  plan = NamePlan{};
  plan.firstIdentical = given.firstIdentical(*at);
  if (indexed && cutOf.gramLength != 0) {
    plan.gramLength = cutOf.gramLength;
    plan.cut = &cutOf.cut;
    plan.index = &index;
  }
  return true;
}
