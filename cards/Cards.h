#ifndef CARDS_CARDS_H
#define CARDS_CARDS_H

#include <cstddef>
#include <string>
#include <string_view>

// One card of a card list: the five text fields of a card line, in line
// order. Every field is a byte string that is carried as read; nothing is
// parsed, trimmed or validated.
//
// The fields are kept one after the other in a single string, with the ends
// of the first four: a card costs one allocation, not five, which matters
// for lists of a million cards.
class Cards {
 public:
  Cards() = default;
  Cards(std::string_view name, std::string_view mana, std::string_view cmc, std::string_view type,
        std::string_view count);

  void setName(std::string name);
  std::string getName() const;
  void setMana(std::string mana);
  std::string getMana() const;
  void setCount(std::string count);
  std::string getCount() const;
  void setCmc(std::string cmc);
  std::string getCmc() const;
  void setType(std::string type);
  std::string getType() const;

  // Read-only views for the writer and the matcher, which would otherwise
  // copy every field of every card. Valid until the card is changed.
  std::string_view nameRef() const { return field(kName); }
  std::string_view manaRef() const { return field(kMana); }
  std::string_view cmcRef() const { return field(kCmc); }
  std::string_view typeRef() const { return field(kType); }
  std::string_view countRef() const { return field(kCount); }

 private:
  enum Field { kName, kMana, kCmc, kType, kCount };

  std::string_view field(Field which) const {
    const std::size_t start = which == kName ? 0 : ends[which - 1];
    const std::size_t end = which == kCount ? text.size() : ends[which];
    return std::string_view(text).substr(start, end - start);
  }
  void replaceField(Field which, std::string_view value);

  std::string text;                   // name, mana, cmc, type, count
  std::size_t ends[4] = {0, 0, 0, 0};  // ends of name, mana, cmc and type in text
};

#endif
