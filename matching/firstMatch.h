#ifndef MATCHING_FIRSTMATCH_H
#define MATCHING_FIRSTMATCH_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "matching/tolerance.h"

// Finds, for a card name, the first reference name in list order that passes
// the tolerance test. The reference list is prepared once; each query then
// answers for one card name.
class FirstMatchFinder {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // `references` must outlive the finder and stay unchanged.
  FirstMatchFinder(const std::vector<std::string>& references, Precision precision);

  // Index into `references` of the first name that passes for `name`, or
  // `none`.
  std::size_t find(std::string_view name);

 private:
  const std::vector<std::string>& references;
  Precision precision;
};

#endif
