#include "cards/cardLine.h"
#include "tests/support/lists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string written(const Cards& card, const char* lineEnd = "\n") {
  std::string out;
  appendCardLine(out, card.view(), lineEnd);
  return out;
}

}  // namespace

TEST(CardLine, SplittingRuleAndWrittenForm) {
  struct Case {
    std::string line;
    std::string name, mana, cmc, type, count;
    std::string writtenForm;
  };
  const Case cases[] = {
      {"a|b|c|d|e", "a", "b", "c", "d", "e", "a|b|c|d|e\n"},
      // A run of "|" is one separator: later fields move forward.
      {"a||c|d|e", "a", "c", "d", "e", "", "a|c|d|e|\n"},
      {"|a|b|c|d|e|", "a", "b", "c", "d", "e", "a|b|c|d|e\n"},
      {"a|b|c", "a", "b", "c", "", "", "a|b|c||\n"},
      {"", "", "", "", "", "", "||||\n"},
      {"|", "", "", "", "", "", "||||\n"},
      {"|||", "", "", "", "", "", "||||\n"},
      // A NUL ends the part of the line that is split.
      {std::string("Ash Wyrm|{R}\0|9|x|y", 20), "Ash Wyrm", "{R}", "", "", "", "Ash Wyrm|{R}|||\n"},
      {std::string("\0a|b", 4), "", "", "", "", "", "||||\n"},
      // A CR before the line end stays in the last field on the line.
      {"a|b|c|d|e\r", "a", "b", "c", "d", "e\r", "a|b|c|d|e\r\n"},
      {"a|b\r", "a", "b\r", "", "", "", "a|b\r|||\n"},
      {"\r", "\r", "", "", "", "", "\r||||\n"},
      // Spaces and other bytes are data.
      {" a | b|  |d|e ", " a ", " b", "  ", "d", "e ", " a | b|  |d|e \n"},
      {"Caf\xc3\xa9|{1}|01|Land \xe2\x80\x94 Town|\t", "Caf\xc3\xa9", "{1}", "01", "Land \xe2\x80\x94 Town", "\t",
       "Caf\xc3\xa9|{1}|01|Land \xe2\x80\x94 Town|\t\n"},
      // Six fields and more: count runs from the fifth field to the last one.
      {"a|b|c|d|e||f|", "a", "b", "c", "d", "e||f", "a|b|c|d|e||f\n"},
      {"a|b|c|d|e|f|g", "a", "b", "c", "d", "e|f|g", "a|b|c|d|e|f|g\n"},
      {"||a|b||c|d|e|f||", "a", "b", "c", "d", "e|f", "a|b|c|d|e|f\n"},
      {"a|b|c|d|e|", "a", "b", "c", "d", "e", "a|b|c|d|e\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    const Cards card = recordOf(splitCardLine(c.line));
    EXPECT_EQ(c.name, card.getName());
    EXPECT_EQ(c.mana, card.getMana());
    EXPECT_EQ(c.cmc, card.getCmc());
    EXPECT_EQ(c.type, card.getType());
    EXPECT_EQ(c.count, card.getCount());
    const std::string form = written(card);
    EXPECT_EQ(c.writtenForm, form);
    // The written form reads back as the same record.
    EXPECT_EQ(form, written(recordOf(splitCardLine(form.substr(0, form.size() - 1)))));
  }
}

TEST(CardLine, WrittenFormUsesTheGivenLineEndAndNoEscaping) {
  Cards card;
  card.setName("Mire|Lord");
  card.setCount("1");
  EXPECT_EQ("Mire|Lord||||1\r\n", written(card, "\r\n"));

  std::string out = "kept";
  appendCardLine(out, Cards().view(), "\n");
  EXPECT_EQ("kept||||\n", out);
}
