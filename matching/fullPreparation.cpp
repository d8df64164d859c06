#include "matching/fullPreparation.h"

FullPreparation::FullPreparation(PreparedReferences& references)
    : prepared(references), firstExact(std::make_unique<FirstIndexTable>(references.list())) {
  if (!prepared.indexable()) return;  // every query scans
  indexed = index.build(prepared.names());
  if (!indexed) {
    index = GramIndex();
    return;
  }
  prepared.releaseOrder();
  prepared.packAllCounts();
}

FullPreparation::FullPreparation(PreparedReferences& references, const std::vector<std::string_view>& givenNames,
                                 std::size_t (*hitsFor)(std::size_t k))
    : prepared(references), given(std::make_unique<GivenNames>(references.list(), givenNames)) {
  if (!prepared.indexable()) return;
  indexed = index.countEvery(prepared.names());
  if (!indexed) {
    index = GramIndex();
    return;
  }
  // The grams of every given name's cut, as plan() chooses it.
  std::vector<std::uint64_t> keep;
  CutWork work;
  for (std::uint32_t number = 0; number < given->size(); ++number) {
    const std::string_view name = given->name(number);
    const std::int64_t k = prepared.largestPassing(name.size());
    if (k < 1) continue;
    NamePlan cut;
    cutInto(name, static_cast<std::size_t>(k), hitsFor(static_cast<std::size_t>(k)), work, cut);
    if (cut.cut == nullptr) continue;
    for (const Piece& piece : *cut.cut) {
      const std::uint32_t id = index.idOf(name.data() + piece.gramStart, cut.gramLength);
      if (id == GramIndex::kNoGram) continue;
      if (keep.size() <= id / 64) keep.resize(id / 64 + 1, 0);
      keep[id / 64] |= std::uint64_t{1} << (id % 64);
    }
  }
  index.placeKept(prepared.names(), std::move(keep));
  prepared.releaseOrder();
  prepared.packAllCounts();
}

void FullPreparation::complete() {
  if (given == nullptr) return;
  firstExact = std::make_unique<FirstIndexTable>(prepared.list());
  given.reset();
  if (!indexed) return;
  index = GramIndex();
  indexed = index.build(prepared.names());
  if (!indexed) index = GramIndex();
}

std::size_t FullPreparation::firstIdentical(std::string_view query, std::uint64_t hash) const {
  if (given == nullptr) return firstExact->find(query, hash);
  const std::uint32_t* number = given->numberOf(query, hash);
  return given->firstIdentical(*number);
}

NamePlan FullPreparation::plan(std::string_view query, std::uint64_t hash, std::size_t k, CutWork& work,
                               std::size_t hits) const {
  NamePlan plan;
  plan.firstIdentical = firstIdentical(query, hash);
  cutInto(query, k, hits, work, plan);
  return plan;
}

// The cut of `query` into `work`, and into `plan` where there is one.
void FullPreparation::cutInto(std::string_view query, std::size_t k, std::size_t hits, CutWork& work,
                              NamePlan& plan) const {
  const std::size_t n = query.size();
  if (!indexed || n > GramIndex::kLongest) return;
  const std::size_t g = cutGramLength(n, k, GramIndex::kShortLength);
  if (g == 0) return;
  for (std::size_t p = 0; p + g <= n; ++p) {
    const std::uint32_t id = index.idOf(query.data() + p, g);
    work.countAt[p] = id == GramIndex::kNoGram ? 0 : index.total(id);
  }
  if (hits > 1 && g * (k + hits) <= n && chooseCut(n, k, g, work.countAt, work.cutScratch, work.cut, k + hits)) {
    plan.hits = hits;
  } else if (!chooseCut(n, k, g, work.countAt, work.cutScratch, work.cut)) {
    return;
  }
  plan.gramLength = g;
  plan.cut = &work.cut;
  plan.index = &index;
}
