#ifndef MATCHING_REPAIRPASS_H
#define MATCHING_REPAIRPASS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/cardList.h"
#include "cards/referenceList.h"
#include "cards/repairedCards.h"
#include "matching/firstMatch.h"
#include "matching/tolerance.h"

// The repair pass shared by the programs: every card of `cards`, in list
// order, that some reference name passes for is appended to `repaired`,
// renamed to the first such name in list order (as the two indices: no
// field is copied). `tolerance` is the
// program's own factor (a float: single precision, a double: double
// precision) and the test is d < n * tolerance in that precision; the result
// is what computing the distance to every reference in turn would give.
// `onCard(index, read, match)` runs once per card, in list order, with the
// card's index in `cards`, the card as read and the index in `references`
// of its new name, or FirstMatchFinder::none when no reference name passes;
// for a repaired card it runs before the card is appended. `cards` and
// `references` are not changed. `onProgress(done)` runs with the number of
// cards looked up so far, after every 4,096 cards and once at the end of the
// lookups (the web page's progress bar). `finder` answers for `references`
// with the tolerance, prepared for the names of `cards` (the form below
// makes it); onCard may ask it more, such as the nearest names.
template <typename OnCard, typename OnProgress>
void repairCards(FirstMatchFinder& finder, const CardList& cards, const ReferenceList& references,
                 RepairedCards& repaired, OnCard&& onCard, OnProgress&& onProgress) {
  // The answers first, as 32-bit indices, so that the repaired cards' room
  // is known and taken at once: growing by doubling would hold the old and
  // the new array together. (A list too long for 32-bit indices takes the
  // repaired cards as they come.)
  const bool indexFits = references.size() < FirstMatchFinder::none32;
  const auto report = [&](std::size_t c, const CardView& read, std::size_t match) {
    onCard(c, read, match);
    // The other fields as read, the name from the list.
    if (match != FirstMatchFinder::none) repaired.append(c, match);
  };
  std::vector<std::uint32_t> matches(indexFits ? cards.size() : 0);
  std::size_t count = 0;
  for (std::size_t c = 0; c < cards.size(); ++c) {
    const CardView read = cards[c];
    const std::size_t match = finder.find(read.name);
    if ((c & 4095) == 4095) onProgress(c + 1);
    if (!indexFits) {
      report(c, read, match);
      continue;
    }
    matches[c] = match == FirstMatchFinder::none ? FirstMatchFinder::none32 : static_cast<std::uint32_t>(match);
    if (match == FirstMatchFinder::none) continue;
    ++count;
  }
  onProgress(cards.size());
  repaired.reserve(count);
  for (std::size_t c = 0; c < matches.size(); ++c) {
    report(c, cards[c], matches[c] == FirstMatchFinder::none32 ? FirstMatchFinder::none : matches[c]);
  }
}

template <typename OnCard, typename OnProgress>
void repairCards(const CardList& cards, const ReferenceList& references, Tolerance tolerance, RepairedCards& repaired,
                 OnCard&& onCard, OnProgress&& onProgress) {
  FirstMatchFinder finder(
      references, tolerance, cards, [](const CardView& card) { return card.name; },
      FirstMatchFinder::choicesFor(cards.size(), references.size()));
  repairCards(finder, cards, references, repaired, onCard, onProgress);
}

template <typename OnCard>
void repairCards(const CardList& cards, const ReferenceList& references, Tolerance tolerance, RepairedCards& repaired,
                 OnCard&& onCard) {
  repairCards(cards, references, tolerance, repaired, onCard, [](std::size_t) {});
}

#endif
