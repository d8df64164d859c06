#ifndef MATCHING_FIRSTMATCH_H
#define MATCHING_FIRSTMATCH_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/referenceList.h"
#include "matching/nearestName.h"
#include "matching/speedups.h"
#include "matching/tolerance.h"

class PreparedReferences;
class FullPreparation;
class GivenPreparation;

// Finds, for a card name, the first reference name in list order that passes
// the tolerance test: the smallest index i with
// tolerance.passes(levenshteinDistance(name, references[i]), name.size()).
// The reference list is prepared once, in the constructor; each query then
// answers for one card name. How the answer is found without measuring
// every reference, and why it is the same, is described in firstMatch.cpp.
class FirstMatchFinder {
 public:
  // No answer: no reference passes. `none32` is the same in 32 bits, for
  // answers kept as 32-bit indices (an index below it).
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  static constexpr std::uint32_t none32 = 0xffffffff;

  // How the reference list is prepared.
  enum class Preparation {
    full,        // for every name: an index of every gram of every reference
    givenNames,  // only what the given card names need; other names get the full one when first asked
    fullPlaced   // the full index counted, the entries of the given names' cuts placed; completed when another is asked
  };
  // How a finder works, which never changes its answers: the preparation
  // of the reference list and the form of the window test
  // (matching/speedups.h).
  struct Choices {
    Preparation preparation;
    speedups::WindowForm windowForm;
  };
  // The preparation for `cards` card names against `references` references.
  static Preparation preparationFor(std::size_t cards, std::size_t references);
  // What the repair chooses: preparationFor and the fastest window form
  // that this build and processor have.
  static Choices choicesFor(std::size_t cards, std::size_t references) {
    return Choices{preparationFor(cards, references), speedups::fastestWindowForm()};
  }

  // Prepared for the names nameOf(card) of `cards` (a range with size()),
  // the names to be asked, as `choices` say: for them alone (givenNames)
  // or for every name (full). Any other name is answered too.
  // `referenceList` must outlive the finder and stay unchanged; `factor` is
  // the program's tolerance factor.
  template <typename Cards, typename NameOf>
  FirstMatchFinder(const ReferenceList& referenceList, Tolerance factor, const Cards& cards, NameOf nameOf,
                   Choices choices)
      : FirstMatchFinder(referenceList, factor, choices.windowForm) {
    if (choices.preparation == Preparation::full) {
      prepareFull({});
      return;
    }
    std::vector<std::string_view> names;
    names.reserve(cards.size());
    for (const auto& card : cards) names.emplace_back(nameOf(card));
    if (choices.preparation == Preparation::fullPlaced) {
      prepareFull(names);
      return;
    }
    prepareGiven(names);
  }
  ~FirstMatchFinder();
  FirstMatchFinder(const FirstMatchFinder&) = delete;
  FirstMatchFinder& operator=(const FirstMatchFinder&) = delete;

  // Index into `references` of the first name that passes for `name`, or
  // `none`. Not const: answers are remembered for names asked again.
  std::size_t find(std::string_view name);

  // The nearest reference to `name` within `bound` at index `from` or
  // later, all before `from` being known to lie further
  // (NearestNameSearch::find, nearestName.h). Builds the full preparation
  // on its first use where the finder has only the given names'.
  NearestName nearest(std::string_view name, std::int64_t bound, std::size_t from);

 private:
  class Search;
  FirstMatchFinder(const ReferenceList& referenceList, Tolerance factor, speedups::WindowForm form);
  void prepareFull(const std::vector<std::string_view>& names);
  void prepareGiven(const std::vector<std::string_view>& names);

  const ReferenceList& references;
  std::unique_ptr<PreparedReferences> prepared;
  std::unique_ptr<GivenPreparation> given;  // for the given names, or none
  std::unique_ptr<FullPreparation> full;    // for every name, built on first need when `given` is there
  std::unique_ptr<Search> search;
  speedups::WindowForm windowForm;
  std::unique_ptr<NearestNameSearch> nearestSearch;  // built on the first nearest()
};

#endif
