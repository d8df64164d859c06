#ifndef MATCHING_GIVENPREPARATION_H
#define MATCHING_GIVENPREPARATION_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "matching/givenNames.h"
#include "matching/gramIndex.h"
#include "matching/pieceCut.h"
#include "matching/preparedReferences.h"

// The finder's preparation for a few card names given up front: what those
// names need and nothing more. The first reference identical to each is
// found in one pass over the list; the cut of each is chosen once, from
// the counts of its grams in a sample of the references (any cut of k + 1
// pieces keeps the answer; the counts only decide how many candidates it
// lets through); the gram index holds only the grams of those cuts, at the
// positions that some piece's window allows in references of each length.
// The class counts of a reference are packed when the search first tests
// it (few are).
class GivenPreparation {
 public:
  GivenPreparation(const PreparedReferences& references, const std::vector<std::string_view>& givenNames);

  // The plan for `query` (hash NameTable::hashOf), whose bound is k >= 1,
  // into `plan`; false when `query` was not given.
  bool plan(std::string_view query, std::uint64_t hash, NamePlan& plan) const;

 private:
  struct GivenCut {
    std::size_t gramLength = 0;
    std::vector<Piece> cut;
  };
  void prepareCuts(const PreparedReferences& references, const std::vector<std::string_view>& givenNames,
                   GramKeySet& wanted);

  GivenNames given;
  std::vector<GivenCut> givenCuts;  // by the number of each given name
  GramIndex index;
  bool indexed = false;
};

#endif
