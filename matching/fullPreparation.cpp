#include "matching/fullPreparation.h"

FullPreparation::FullPreparation(PreparedReferences& references) : firstExact(references.list()) {
  if (!references.indexable()) return;  // every query scans
  indexed = index.build(references.names());
  if (!indexed) {
    index = GramIndex();
    return;
  }
  references.packAllCounts();
}

NamePlan FullPreparation::plan(std::string_view query, std::uint64_t hash, std::size_t k, CutWork& work,
                               std::size_t hits) const {
  NamePlan plan;
  plan.firstIdentical = firstExact.find(query, hash);
  const std::size_t n = query.size();
  if (!indexed || n > GramIndex::kLongest) return plan;
  const std::size_t g = cutGramLength(n, k, GramIndex::kShortLength);
  if (g == 0) return plan;
  for (std::size_t p = 0; p + g <= n; ++p) {
    const std::uint32_t id = index.idOf(query.data() + p, g);
    work.countAt[p] = id == GramIndex::kNoGram ? 0 : index.total(id);
  }
  if (hits > 1 && g * (k + hits) <= n && chooseCut(n, k, g, work.countAt, work.cutScratch, work.cut, k + hits)) {
    plan.hits = hits;
  } else if (!chooseCut(n, k, g, work.countAt, work.cutScratch, work.cut)) {
    return plan;
  }
  plan.gramLength = g;
  plan.cut = &work.cut;
  plan.index = &index;
  return plan;
}
