#include "listfiles/cardLine.h"

#include <cstddef>

Cards parseCardLine(std::string_view line) {
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);

  std::string_view fields[5];
  int found = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == '|') {
      ++pos;
      continue;
    }
    std::size_t end = line.find('|', pos);
    if (end == std::string_view::npos) end = line.size();
    if (found < 4) {
      fields[found++] = line.substr(pos, end - pos);
      pos = end;
      continue;
    }
    // Fifth field: it runs to the end of the last field on the line.
    std::size_t last = line.find_last_not_of('|');
    fields[found++] = line.substr(pos, last + 1 - pos);
    break;
  }

  Cards card;
  card.setName(std::string(fields[0]));
  card.setMana(std::string(fields[1]));
  card.setCmc(std::string(fields[2]));
  card.setType(std::string(fields[3]));
  card.setCount(std::string(fields[4]));
  return card;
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
