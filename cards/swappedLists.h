#ifndef CARDS_SWAPPEDLISTS_H
#define CARDS_SWAPPEDLISTS_H

#include <cstddef>
#include <optional>
#include <string>

#include "cards/cardList.h"
#include "cards/referenceList.h"

// A run that repaired no card was often given its two lists the wrong way
// round: the reference list chosen as the card list, or the two files
// swapped on disk. This tells it from the lists alone, so that the programs
// and the web page warn alike.

// The warning, without "<program>: warning: ", when no card was repaired
// (`repaired` is 0) and either most lines of `references` hold a '|', as
// card lines do, or no card of `cards` has a field after its name (the
// card list holds no separator but at the ends of its lines), with a card
// that has a name. `cardListName` and `referenceName` name the two lists.
// Empty otherwise, and for an empty list, which is reported as such.
inline std::optional<std::string> swappedListsWarning(const CardList& cards, const ReferenceList& references,
                                                      std::size_t repaired, const std::string& cardListName,
                                                      const std::string& referenceName) {
  if (repaired != 0 || cards.size() == 0 || references.empty()) return std::nullopt;
  bool anyName = false;
  bool anyField = false;
  for (const CardView card : cards) {
    anyName = anyName || !card.name.empty();
    anyField = anyField || !card.mana.empty() || !card.cmc.empty() || !card.type.empty() || !card.count.empty();
    if (anyField) break;
  }
  std::size_t withSeparator = 0;
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (references[i].find('|') != std::string::npos) ++withSeparator;
  }
  const bool cardsLookLikeNames = anyName && !anyField;
  const bool namesLookLikeCards = 2 * withSeparator > references.size();
  if (!cardsLookLikeNames && !namesLookLikeCards) return std::nullopt;
  std::string why;
  if (cardsLookLikeNames) {
    why = "no line of " + cardListName + " has fields after the name (name|mana|cmc|type|count)";
  }
  if (namesLookLikeCards) {
    if (!why.empty()) why += " and ";
    why += "most lines of " + referenceName + " hold '|', as card lines do";
  }
  return "no card was repaired, and the two lists look swapped: " + why;
}

#endif
