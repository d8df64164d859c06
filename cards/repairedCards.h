#ifndef CARDS_REPAIREDCARDS_H
#define CARDS_REPAIREDCARDS_H

#include <cstddef>
#include <vector>

#include "cards/Cards.h"
#include "cards/cardList.h"
#include "cards/referenceList.h"

// The repaired cards of a repair, in list order: each a card of a card list
// with its name replaced by a name of a reference list, held as the two
// indices. No field is copied: looking at a card gives the card's own
// fields as views into the card list and the name as a view into the
// reference list, which the writer takes as they are. Both lists must
// outlive this one; appending to them leaves it valid.
class RepairedCards {
 public:
  RepairedCards() = default;

  // The lists that the indices are into.
  void useLists(const CardList& cardList, const ReferenceList& referenceList) {
    cards = &cardList;
    names = &referenceList;
  }

  std::size_t size() const { return renamed.size(); }
  CardView operator[](std::size_t i) const {
    CardView card = (*cards)[renamed[i].card];
    card.name = (*names)[renamed[i].name];
    return card;
  }

  // Room for `more` more cards.
  void reserve(std::size_t more) { renamed.reserve(renamed.size() + more); }
  // Appends card `card` of the card list, renamed to name `name` of the
  // reference list.
  void append(std::size_t card, std::size_t name) { renamed.push_back(Renamed{card, name}); }

 private:
  struct Renamed {
    std::size_t card;
    std::size_t name;
  };

  const CardList* cards = nullptr;
  const ReferenceList* names = nullptr;
  std::vector<Renamed> renamed;
};

#endif
