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

  // How the reference list is prepared.
  enum class Preparation {
    automatic,  // for the card names given when they are few (fewNames), else full
    full,       // an index of every gram of every reference
    givenNames  // only what the given card names need; other names fall back to full
  };

  // `referenceList` must outlive the finder and stay unchanged; `factor` is
  // the program's tolerance factor.
  FirstMatchFinder(const std::vector<std::string>& referenceList, Tolerance factor);
  // The same answers, prepared for the card names `cardNames` first (the
  // names are copied). Any other name is answered too, by the full index,
  // built the first time one is asked.
  FirstMatchFinder(const std::vector<std::string>& referenceList, Tolerance factor,
                   const std::vector<std::string_view>& cardNames, Preparation preparation = Preparation::automatic);
  ~FirstMatchFinder();
  FirstMatchFinder(const FirstMatchFinder&) = delete;
  FirstMatchFinder& operator=(const FirstMatchFinder&) = delete;

  // Index into `references` of the first name that passes for `name`, or
  // `none`. Not const: answers are remembered for names asked again.
  std::size_t find(std::string_view name);

  // True when `cards` card names are few enough against `references`
  // reference names that preparing for them alone pays.
  static bool fewNames(std::size_t cards, std::size_t references) { return cards * 32 <= references; }

 private:
  class Search;
  const std::vector<std::string>& references;
  const Tolerance tolerance;
  std::unique_ptr<Search> given;   // prepared for the given names, or none
  std::unique_ptr<Search> search;  // the full index, built on first need when `given` is there
};

#endif
