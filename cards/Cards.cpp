#include "cards/Cards.h"

Cards::Cards(std::string_view name, std::string_view mana, std::string_view cmc, std::string_view type,
             std::string_view count) {
  text.reserve(name.size() + mana.size() + cmc.size() + type.size() + count.size());
  text += name;
  ends[kName] = text.size();
  text += mana;
  ends[kMana] = text.size();
  text += cmc;
  ends[kCmc] = text.size();
  text += type;
  ends[kType] = text.size();
  text += count;
}

void Cards::replaceField(Field which, std::string_view value) {
  const std::size_t start = which == kName ? 0 : ends[which - 1];
  const std::size_t end = which == kCount ? text.size() : ends[which];
  text.replace(start, end - start, value.data(), value.size());
  for (int later = which; later < kCount; ++later) ends[later] = ends[later] - (end - start) + value.size();
}

void Cards::setName(std::string name) { replaceField(kName, name); }
std::string Cards::getName() const { return std::string(nameRef()); }
void Cards::setMana(std::string mana) { replaceField(kMana, mana); }
std::string Cards::getMana() const { return std::string(manaRef()); }
void Cards::setCount(std::string count) { replaceField(kCount, count); }
std::string Cards::getCount() const { return std::string(countRef()); }
void Cards::setCmc(std::string cmc) { replaceField(kCmc, cmc); }
std::string Cards::getCmc() const { return std::string(cmcRef()); }
void Cards::setType(std::string type) { replaceField(kType, type); }
std::string Cards::getType() const { return std::string(typeRef()); }
