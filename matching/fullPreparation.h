#ifndef MATCHING_FULLPREPARATION_H
#define MATCHING_FULLPREPARATION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "matching/firstIndexTable.h"
#include "matching/givenNames.h"
#include "matching/gramIndex.h"
#include "matching/preparedReferences.h"

// The finder's preparation for any name: the first index of every distinct
// reference name, a gram index of every gram of every reference, and the
// class counts of every reference, packed once while preparing. A name's
// cut is chosen when it is asked, from the counts of its grams in the
// index.
//
// Prepared for given names, it keeps the first identical reference of
// those names alone (givenNames.h, no table of every reference name), and
// its index counts every gram but places the entries only of the grams
// that the cuts of those names take (each cut chosen as plan() chooses it,
// from the same counts). For any other name (knows() false), complete()
// first builds the table of every reference name and places every entry.
class FullPreparation {
 public:
  explicit FullPreparation(PreparedReferences& references);
  // For `givenNames`, each to be planned with the hits hitsFor(k) of its
  // bound k.
  FullPreparation(PreparedReferences& references, const std::vector<std::string_view>& givenNames,
                  std::size_t (*hitsFor)(std::size_t k));

  // The plan for `query` (hash NameTable::hashOf), whose bound is k >= 1
  // (for a given name: as given, with the hits given; any once complete);
  // the cut is written into `work`: of k + hits pieces where the name
  // holds that many pieces of a gram's length, else of k + 1 (plan.hits
  // says which).
  NamePlan plan(std::string_view query, std::uint64_t hash, std::size_t k, CutWork& work,
                std::size_t hits = 1) const;
  // The first identical reference alone (for bound 0).
  std::size_t firstIdentical(std::string_view query, std::uint64_t hash) const;

  // Whether plan() and firstIdentical() may be asked about `query` before
  // complete().
  bool knows(std::string_view query, std::uint64_t hash) const {
    return given == nullptr || given->numberOf(query, hash) != nullptr;
  }
  void complete();

 private:
  void cutInto(std::string_view query, std::size_t k, std::size_t hits, CutWork& work, NamePlan& plan) const;

  PreparedReferences& prepared;
  std::unique_ptr<GivenNames> given;            // none once complete
  std::unique_ptr<FirstIndexTable> firstExact;  // none while `given` is there
  GramIndex index;
  bool indexed = false;
};

#endif
