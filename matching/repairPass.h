#ifndef MATCHING_REPAIRPASS_H
#define MATCHING_REPAIRPASS_H

#include <cstddef>
#include <string>
#include <utility>

#include "cards/Cards.h"
#include "matching/firstMatch.h"
#include "matching/tolerance.h"

// The repair pass shared by the programs: every card of `cards`, in list
// order, that some reference name passes for is copied, renamed to the first
// such name in list order and appended to `repaired`. `tolerance` is the
// program's own factor (a float: single precision, a double: double
// precision) and the test is d < n * tolerance in that precision; the result
// is what computing the distance to every reference in turn would give. `onRepair(name)` runs
// first, once per repaired card, with the new name (the programs print their
// repair line there). `cards` and `references` are not changed.
template <typename OnRepair>
void repairCards(const CardList& cards, const ReferenceList& references, Tolerance tolerance, CardList& repaired,
                 OnRepair&& onRepair) {
  FirstMatchFinder finder(references, tolerance);
  for (const Cards& read : cards) {
    const std::size_t match = finder.find(read.nameRef());
    if (match == FirstMatchFinder::none) continue;
    const std::string& str = references[match];
    onRepair(str);
    Cards card = read;
    card.setName(str);
    repaired.push_back(std::move(card));
  }
}

#endif
