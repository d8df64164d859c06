#include "cards/Cards.h"

#include <gtest/gtest.h>

#include <string>

#include "cards/cardLine.h"
#include "tests/support/lists.h"

namespace {

std::string written(const Cards& card) {
  std::string out;
  appendCardLine(out, card.view(), "\n");
  return out;
}

}  // namespace

// A record carries the five fields of a card into its written form in line
// order, each byte as given (a "|", a NUL, a CR or a byte from 0x80 stays
// in its field), whatever order the fields were set in; the getters give
// back the same bytes. A record of a card read from a line writes that
// line's written form, and stays as it was when the card it came from
// changes.
TEST(Cards, CarriesItsFiveFieldsIntoTheWrittenFormInLineOrder) {
  EXPECT_EQ("||||\n", written(Cards()));

  Cards card;
  card.setCount("4");
  card.setType(std::string("Land\0x", 6));
  card.setCmc("0\r");
  card.setMana("{W}|{U}");
  card.setName("Caf\xC3\xA9 \xFF");
  EXPECT_EQ(std::string("Caf\xC3\xA9 \xFF|{W}|{U}|0\r|Land\0x|4\n", 28), written(card));
  EXPECT_EQ(written(card), written(recordOf(card.view())));
  EXPECT_EQ("Caf\xC3\xA9 \xFF", card.getName());
  EXPECT_EQ("{W}|{U}", card.getMana());
  EXPECT_EQ("0\r", card.getCmc());
  EXPECT_EQ(std::string("Land\0x", 6), card.getType());
  EXPECT_EQ("4", card.getCount());

  Cards read = recordOf(splitCardLine("|Sotne Bridge||{W}|1|Land|2|"));
  EXPECT_EQ("Sotne Bridge|{W}|1|Land|2\n", written(read));
  const Cards copy = recordOf(read.view());
  read.setName("Stone Bridge");
  EXPECT_EQ("Sotne Bridge|{W}|1|Land|2\n", written(copy));
  EXPECT_EQ("Stone Bridge|{W}|1|Land|2\n", written(read));
}
