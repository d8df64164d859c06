#include "matching/firstMatch.h"

#include "matching/levenshtein.h"

FirstMatchFinder::FirstMatchFinder(const std::vector<std::string>& references_, Precision precision_)
    : references(references_), precision(precision_) {}

std::size_t FirstMatchFinder::find(std::string_view name) {
  const std::int64_t bound = largestPassingDistance(name.size(), precision);
  if (bound < 0) return none;
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::string& ref = references[i];
    const std::int64_t gap = ref.size() > name.size() ? static_cast<std::int64_t>(ref.size() - name.size())
                                                      : static_cast<std::int64_t>(name.size() - ref.size());
    if (gap > bound) continue;
    if (levenshteinDistance(name, ref) <= bound) return i;
  }
  return none;
}
