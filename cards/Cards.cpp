#include "cards/Cards.h"

#include <utility>

void Cards::setName(std::string value) { name = std::move(value); }
std::string Cards::getName() const { return name; }
void Cards::setMana(std::string value) { mana = std::move(value); }
std::string Cards::getMana() const { return mana; }
void Cards::setCount(std::string value) { count = std::move(value); }
std::string Cards::getCount() const { return count; }
void Cards::setCmc(std::string value) { cmc = std::move(value); }
std::string Cards::getCmc() const { return cmc; }
void Cards::setType(std::string value) { type = std::move(value); }
std::string Cards::getType() const { return type; }
