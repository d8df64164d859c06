#include "cards/Cards.h"

#include <utility>

void Cards::setName(std::string name_) { name = std::move(name_); }
std::string Cards::getName() const { return name; }
void Cards::setMana(std::string mana_) { mana = std::move(mana_); }
std::string Cards::getMana() const { return mana; }
void Cards::setCount(std::string count_) { count = std::move(count_); }
std::string Cards::getCount() const { return count; }
void Cards::setCmc(std::string cmc_) { cmc = std::move(cmc_); }
std::string Cards::getCmc() const { return cmc; }
void Cards::setType(std::string type_) { type = std::move(type_); }
std::string Cards::getType() const { return type; }
