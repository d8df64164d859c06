#include "cards/cardList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cards/cardLine.h"
#include "cards/lines.h"
#include "tests/support/lists.h"

namespace {

std::string written(const CardView& card) {
  std::string out;
  appendCardLine(out, card, "\n");
  return out;
}

// A field of random bytes, "|", NUL and CR among them, sometimes long
// enough that its length takes more than one byte.
std::string randomField(std::mt19937& draw) {
  const std::size_t size = draw() % 8 == 0 ? 100 + draw() % 300 : draw() % 6;
  std::string field(size, '\0');
  for (char& byte : field) byte = "ab|\0\r\xff"[draw() % 6];
  return field;
}

}  // namespace

// Cards read as lines, added as records and renamed, mixed in one list: each
// looks as a vector of Cards built the plain way would hold it.
TEST(CardList, EveryKindOfCardReadsBackAsItsRecord) {
  std::mt19937 draw(314);
  for (const bool crLf : {false, true}) {
    CardList list;
    std::vector<Cards> plain;
    for (int round = 0; round < 40; ++round) {
      std::string text;
      for (int i = 0, lines = static_cast<int>(draw() % 5); i < lines; ++i)
        text += randomField(draw) + "|" + randomField(draw) + (draw() % 2 == 0 ? "\r\n" : "\n");
      if (draw() % 2 == 0) text += randomField(draw);  // a last line without its line end
      const std::size_t before = plain.size();
      forEachLine(text, crLf, [&](std::string_view line) { plain.push_back(recordOf(splitCardLine(line))); });
      EXPECT_EQ(plain.size() - before, list.appendLines(text, crLf));

      Cards card;
      card.setName(randomField(draw));
      card.setMana(randomField(draw));
      card.setCmc(randomField(draw));
      card.setType(randomField(draw));
      card.setCount(randomField(draw));
      appendCard(list, card);
      plain.push_back(card);

      // A card of the list renamed, as the repair pass adds it to another.
      CardList other;
      const std::string name = randomField(draw);
      other.appendRenamed(list[list.size() - 1], name);
      EXPECT_EQ(name, other[0].name);
      EXPECT_EQ(card.getCount(), recordOf(other[0]).getCount());
    }
    ASSERT_EQ(plain.size(), list.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      SCOPED_TRACE(i);
      const Cards record = recordOf(list[i]);
      EXPECT_EQ(plain[i].getName(), record.getName());
      EXPECT_EQ(plain[i].getMana(), record.getMana());
      EXPECT_EQ(plain[i].getCmc(), record.getCmc());
      EXPECT_EQ(plain[i].getType(), record.getType());
      EXPECT_EQ(plain[i].getCount(), record.getCount());
      EXPECT_EQ(written(plain[i].view()), written(list[i]));
    }
  }
}

TEST(CardList, EmptyCardsAndReservedRoom) {
  CardList list;
  for (int i = 0; i < 3; ++i) appendCard(list, Cards());
  ASSERT_EQ(3U, list.size());
  EXPECT_EQ("||||\n", written(list[2]));
  Cards card;
  card.setName("Mire");
  list.reserve(1, CardList::bytesFor(card.view(), "Mire Lord"));
  list.appendRenamed(card.view(), "Mire Lord");
  EXPECT_EQ("Mire Lord||||\n", written(list[3]));
  EXPECT_EQ(0U, CardList().size());
}

// A record made from the list is a copy: changing it leaves the list alone.
TEST(CardList, RecordIsACopy) {
  CardList list;
  list.appendLines("Sotne Bridge|{W}|1|Land|2\n", false);
  Cards record = recordOf(list[0]);
  record.setName("Stone Bridge");
  EXPECT_EQ("Sotne Bridge", list[0].name);
  EXPECT_EQ("Stone Bridge|{W}|1|Land|2\n", written(record.view()));
}
