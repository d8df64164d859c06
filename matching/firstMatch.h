#ifndef MATCHING_FIRSTMATCH_H
#define MATCHING_FIRSTMATCH_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "matching/tolerance.h"

// Finds, for a card name, the first reference name in list order that passes
// the tolerance test: the smallest index i with
// tolerance.passes(levenshteinDistance(name, references[i]), name.size()).
// The reference list is prepared once (an index over it, built in the
// constructor); each query then answers for one card name. How the answer is
// found without measuring every reference, and why it is the same, is
// described in firstMatch.cpp.
class FirstMatchFinder {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // `references` must outlive the finder and stay unchanged.
  FirstMatchFinder(const std::vector<std::string>& references, Tolerance tolerance);
  ~FirstMatchFinder();
  FirstMatchFinder(const FirstMatchFinder&) = delete;
  FirstMatchFinder& operator=(const FirstMatchFinder&) = delete;

  // Index into `references` of the first name that passes for `name`, or
  // `none`. Not const: answers are remembered for names asked again.
  std::size_t find(std::string_view name);

 private:
  class Search;
  std::unique_ptr<Search> search;
};

#endif
