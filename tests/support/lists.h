#ifndef TESTS_SUPPORT_LISTS_H
#define TESTS_SUPPORT_LISTS_H

#include "cards/Cards.h"
#include "cards/cardList.h"

// Card lists and reference lists made in one call, for tests, fuzz targets
// and the benchmark, through the operations the programs use on them.

// Appends `card` with its own fields, as a card added whole.
inline void appendCard(CardList& list, const Cards& card) {
  const CardView view = card.view();
  list.appendRenamed(view, view.name);
}

#endif
