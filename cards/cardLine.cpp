#include "cards/cardLine.h"

#include <cstddef>

CardView splitCardLine(std::string_view singleLine) {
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

  return CardView{cardInfoArr[0], cardInfoArr[1], cardInfoArr[2], cardInfoArr[3], cardInfoArr[4]};
}

void appendCardLine(std::string& out, const CardView& card, std::string_view lineEnd) {
  out += card.name;
  out += '|';
  out += card.mana;
  out += '|';
  out += card.cmc;
  out += '|';
  out += card.type;
  out += '|';
  out += card.count;
  out += lineEnd;
}
