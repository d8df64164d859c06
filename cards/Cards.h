#ifndef CARDS_CARDS_H
#define CARDS_CARDS_H

#include <string>
#include <string_view>
#include <vector>

class Cards;

// The five fields of one card, as views into bytes held elsewhere (a card
// list's buffer, or a Cards record): valid while those stay unchanged.
struct CardView {
  std::string_view name;
  std::string_view mana;
  std::string_view cmc;
  std::string_view type;
  std::string_view count;
};

// One card of a card list: the five text fields of a card line, in line
// order. Every field is a byte string that is carried as read; nothing is
// parsed, trimmed or validated.
class Cards {
 public:
  void setName(std::string value);
  std::string getName() const;
  void setMana(std::string value);
  std::string getMana() const;
  void setCount(std::string value);
  std::string getCount() const;
  void setCmc(std::string value);
  std::string getCmc() const;
  void setType(std::string value);
  std::string getType() const;

  // The five fields as views, valid while this record stays unchanged.
  CardView view() const { return CardView{name, mana, cmc, type, count}; }

 private:
  std::string name;
  std::string mana;
  std::string cmc;
  std::string type;
  std::string count;
};

#endif
