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
// is what computing the distance to every reference in turn would give.
// `onCard(index, read, newName)` runs once per card, in list order, with the
// card's index in `cards`, the card as read and the new name, or nullptr
// when no reference name passes; for a repaired card it runs before the copy
// is appended (the programs print their repair line there). `cards` and
// `references` are not changed.
template <typename OnCard>
void repairCards(const CardList& cards, const ReferenceList& references, Tolerance tolerance, CardList& repaired,
                 OnCard&& onCard) {
  FirstMatchFinder finder(references, tolerance);
  // Room for every card: pages that stay unused are never touched, where
  // growing by doubling would copy the list and hold two of it at once.
  repaired.reserve(repaired.size() + cards.size());
  for (std::size_t index = 0; index < cards.size(); ++index) {
    const Cards& read = cards[index];
    const std::size_t match = finder.find(read.nameRef());
    if (match == FirstMatchFinder::none) {
      onCard(index, read, static_cast<const std::string*>(nullptr));
      continue;
    }
    const std::string& str = references[match];
    onCard(index, read, &str);
    // The other fields as read, the name from the list (the old name is
    // not copied first).
    repaired.emplace_back();
    Cards& card = repaired.back();
    card.setName(str);
    card.setMana(read.manaRef());
    card.setCmc(read.cmcRef());
    card.setType(read.typeRef());
    card.setCount(read.countRef());
  }
}

#endif
