#include "listfiles/cardLine.h"

#include <cstddef>

Cards parseCardLine(std::string_view singleLine) {
  const std::size_t nul = singleLine.find('\0');
  if (nul != std::string_view::npos) singleLine = singleLine.substr(0, nul);

  std::string_view cardInfoArr[5];
  int found = 0;
  std::size_t pos = 0;
  while (pos < singleLine.size()) {
    if (singleLine[pos] == '|') {
      ++pos;
      continue;
    }
    std::size_t end = singleLine.find('|', pos);
    if (end == std::string_view::npos) end = singleLine.size();
    if (found < 4) {
      cardInfoArr[found++] = singleLine.substr(pos, end - pos);
      pos = end;
      continue;
    }
    // Fifth field: it runs to the end of the last field on the line.
    std::size_t last = singleLine.find_last_not_of('|');
    cardInfoArr[found++] = singleLine.substr(pos, last + 1 - pos);
    break;
  }

  Cards newCard;
  newCard.setName(std::string(cardInfoArr[0]));
  newCard.setMana(std::string(cardInfoArr[1]));
  newCard.setCmc(std::string(cardInfoArr[2]));
  newCard.setType(std::string(cardInfoArr[3]));
  newCard.setCount(std::string(cardInfoArr[4]));
  return newCard;
}

void appendCardLine(std::string& out, const Cards& card, std::string_view lineEnd) {
  out += card.nameRef();
  out += '|';
  out += card.manaRef();
  out += '|';
  out += card.cmcRef();
  out += '|';
  out += card.typeRef();
  out += '|';
  out += card.countRef();
  out += lineEnd;
}
