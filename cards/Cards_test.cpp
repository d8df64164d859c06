#include "cards/Cards.h"
#include "tests/support/lists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Fields {
  std::string name, mana, cmc, type, count;
};

Fields fieldsOf(const Cards& card) {
  return {card.getName(), card.getMana(), card.getCmc(), card.getType(), card.getCount()};
}

void expectFields(const Fields& expected, const Cards& card) {
  const Fields actual = fieldsOf(card);
  EXPECT_EQ(expected.name, actual.name);
  EXPECT_EQ(expected.mana, actual.mana);
  EXPECT_EQ(expected.cmc, actual.cmc);
  EXPECT_EQ(expected.type, actual.type);
  EXPECT_EQ(expected.count, actual.count);
}

}  // namespace

TEST(Cards, DefaultRecordIsEmpty) { expectFields({"", "", "", "", ""}, Cards()); }

TEST(Cards, EachSetterKeepsExactBytesAndTouchesOnlyItsField) {
  const std::string values[] = {"Emberclaw Drake",      "a|b",         "text\r", "", "  07 ",
                                std::string("x\0y", 3), "\xc3\xa9\xff"};
  for (const std::string& v : values) {
    Cards card;
    card.setName("N");
    card.setMana("M");
    card.setCmc("C");
    card.setType("T");
    card.setCount("K");

    Cards name = card;
    name.setName(v);
    expectFields({v, "M", "C", "T", "K"}, name);
    Cards mana = card;
    mana.setMana(v);
    expectFields({"N", v, "C", "T", "K"}, mana);
    Cards cmc = card;
    cmc.setCmc(v);
    expectFields({"N", "M", v, "T", "K"}, cmc);
    Cards type = card;
    type.setType(v);
    expectFields({"N", "M", "C", v, "K"}, type);
    Cards count = card;
    count.setCount(v);
    expectFields({"N", "M", "C", "T", v}, count);
  }
}

// A view of a record holds its fields as they are now; a record made from a
// view holds copies (see also CardList, whose records are made on demand).
TEST(Cards, ViewAndRecordFromIt) {
  Cards card;
  card.setName("Sotne Bridge");
  card.setCount("2");
  const CardView view = card.view();
  EXPECT_EQ("Sotne Bridge", view.name);
  EXPECT_EQ("2", view.count);
  Cards copy = recordOf(view);
  card.setName("Stone Bridge");
  expectFields({"Sotne Bridge", "", "", "", "2"}, copy);
}
