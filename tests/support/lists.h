#ifndef TESTS_SUPPORT_LISTS_H
#define TESTS_SUPPORT_LISTS_H

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cards/Cards.h"
#include "cards/cardList.h"
#include "cards/referenceList.h"

// Card lists and reference lists made and read back in one call, for
// tests, fuzz targets and the benchmark, through the operations the
// programs use on them.

// A record of its own of the card `view` shows, holding copies of its fields.
inline Cards recordOf(const CardView& view) {
  Cards card;
  card.setName(std::string(view.name));
  card.setMana(std::string(view.mana));
  card.setCmc(std::string(view.cmc));
  card.setType(std::string(view.type));
  card.setCount(std::string(view.count));
  return card;
}

// Appends `card` with its own fields, as a card added whole.
inline void appendCard(CardList& list, const Cards& card) {
  const CardView view = card.view();
  list.appendRenamed(view, view.name);
}

// A reference list of `names` (each convertible to a string_view), in order.
template <typename Names>
ReferenceList referenceListOf(const Names& names) {
  ReferenceList list;
  for (const auto& name : names) list.push_back(name);
  return list;
}
inline ReferenceList referenceListOf(std::initializer_list<std::string_view> names) {
  return referenceListOf<std::initializer_list<std::string_view>>(names);
}

// The names of `list`, in order.
inline std::vector<std::string> namesOf(const ReferenceList& list) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) names.emplace_back(list[i]);
  return names;
}

#endif
