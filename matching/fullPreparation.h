#ifndef MATCHING_FULLPREPARATION_H
#define MATCHING_FULLPREPARATION_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "matching/firstIndexTable.h"
#include "matching/gramIndex.h"
#include "matching/preparedReferences.h"

// The finder's preparation for any name: the first index of every distinct
// reference name, a gram index of every gram of every reference, and the
// class counts of every reference, packed once while preparing. A name's
// cut is chosen when it is asked, from the counts of its grams in the
// index.
class FullPreparation {
 public:
  explicit FullPreparation(PreparedReferences& references);

  // The plan for `query` (hash NameTable::hashOf), whose bound is k >= 1;
  // the cut is written into `work`: of k + hits pieces where the name holds
  // that many pieces of a gram's length, else of k + 1 (plan.hits says
  // which).
  NamePlan plan(std::string_view query, std::uint64_t hash, std::size_t k, CutWork& work,
                std::size_t hits = 1) const;
  // The first identical reference alone (for bound 0).
  std::size_t firstIdentical(std::string_view query, std::uint64_t hash) const { return firstExact.find(query, hash); }

 private:
  FirstIndexTable firstExact;
  GramIndex index;
  bool indexed = false;
};

#endif
