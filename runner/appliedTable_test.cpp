#include "runner/appliedTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/lists.h"

namespace {

const std::string kHeader =
    "line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance\n";

CardList cardsOf(const std::string& lines) {
  CardList cards;
  cards.appendLines(std::string(lines), false);
  return cards;
}

std::string written(const CardList& cards) {
  std::string out;
  for (const CardView card : cards) {
    out += std::string(card.name) + "|" + std::string(card.mana) + "\n";
  }
  return out;
}

}  // namespace

// What a table gives: a named card renamed, an unmatched row left empty
// left out, a deleted row kept as read, a name typed in repaired; the
// repair lines for the names that change, and a warning for a new name
// that reference.txt does not hold.
TEST(ApplyTable, RenamesKeepsAndLeavesOutCardsByTheirRows) {
  const CardList cards = cardsOf("Lanterm|{1}\nImp|{B}\nQaurry Trlol|{G}\nXyz|{U}\nStone Bridge|{2}\n");
  const ReferenceList references = referenceListOf(std::vector<std::string>{"Lantern", "Imp", "Quarry Troll"});
  struct Case {
    const char* what;
    std::string table;
    std::string repaired;
    std::vector<std::string> renamed;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"as printed", kHeader + "1\trepaired\tLanterm\tLantern\t1\t1\t\t-\n3\tunmatched\tQaurry Trlol\t\t-\t3\tQuarry Troll\t4\n"
                     "4\tunmatched\tXyz\t\t-\t0\t\t-\n",
       "Lantern|{1}\nImp|{B}\nStone Bridge|{2}\n", {"Lantern"}, 0},
      {"edited", kHeader + "3\tunmatched\tQaurry Trlol\tQuarry Troll\t-\t3\tQuarry Troll\t4\n"
                           "4\tunmatched\tXyz\tXyzzy\t\t\t\t\n5\trepaired\tStone Bridge\tImp\n",
       "Lanterm|{1}\nImp|{B}\nQuarry Troll|{G}\nXyzzy|{U}\nImp|{2}\n", {"Quarry Troll", "Xyzzy", "Imp"}, 1},
      // A spreadsheet's or Python's save: CR LF, a byte-order mark, quoted
      // fields, the six columns of an older table, an empty line.
      {"saved again", "\xEF\xBB\xBF" + kHeader.substr(0, kHeader.find("\tnearest")) + "\r\n" +
                          "\"1\"\trepaired\t\"Lanterm\"\t\"Lan\"\"tern\"\t1\t1\r\n\r\n",
       "Lan\"tern|{1}\nImp|{B}\nQaurry Trlol|{G}\nXyz|{U}\nStone Bridge|{2}\n", {"Lan\"tern"}, 1},
      {"escapes", kHeader + "2\trepaired\tImp\tI\\tm\\\\p\\x07\\\"\n", "Lanterm|{1}\nI\tm\\p\x07\"|{B}\nQaurry Trlol|{G}\n"
                                                                   "Xyz|{U}\nStone Bridge|{2}\n",
       {"I\tm\\p\x07\""}, 1},
  };
  for (const Case& c : cases) {
    const AppliedTable applied = applyTable(c.table, "changes.tsv", cards, &references);
    ASSERT_FALSE(applied.refusal) << c.what << ": " << *applied.refusal;
    EXPECT_EQ(c.repaired, written(applied.repaired)) << c.what;
    EXPECT_EQ(c.renamed, applied.renamed) << c.what;
    EXPECT_EQ(c.warnings, applied.warnings.size()) << c.what;
  }
  const AppliedTable unchecked = applyTable(cases[1].table, "changes.tsv", cards, nullptr);
  EXPECT_TRUE(unchecked.warnings.empty());
  const AppliedTable warned = applyTable(cases[1].table, "my table.tsv", cards, &references);
  ASSERT_EQ(1U, warned.warnings.size());
  EXPECT_EQ("line 3 of 'my table.tsv': 'Xyzzy' is not in reference.txt; it is applied as written", warned.warnings[0]);
}

// A table that does not fit the card list is refused with the line of the
// table that shows it, and gives nothing else.
TEST(ApplyTable, RefusesATableThatDoesNotFit) {
  const CardList cards = cardsOf("Lanterm|{1}\nImp|{B}\n");
  struct Case {
    std::string table;
    std::string refusal;
  };
  const Case cases[] = {
      {"", "line 1: not the header of a table of --changes"},
      {"line\tstatus\tname\n1\trepaired\tLanterm\tLantern\n", "line 1: not the header of a table of --changes"},
      {kHeader + "3\trepaired\tLanterm\tLantern\n", "line 2: '3' is no line of the card list, which has 2 lines"},
      {kHeader + "0\trepaired\tLanterm\tLantern\n", "line 2: '0' is no line of the card list, which has 2 lines"},
      {kHeader + "x\trepaired\tLanterm\tLantern\n", "line 2: 'x' is no line of the card list, which has 2 lines"},
      {kHeader + "1\trepaired\tLanterm\tLantern\n\n1\trepaired\tLanterm\tLamp\n",
       "line 4: line 1 of the card list is listed again (first on line 2)"},
      {kHeader + "2\trepaired\tLanterm\tLantern\n",
       "line 2: the name as read, 'Lanterm', is not the name on line 2 of the card list, 'Imp'"},
      {kHeader + "1\trepaired\tLanterm\n", "line 2: 3 fields, not 8"},
      {kHeader + "1\trepaired\tLanterm\tLan\\qtern\n", "line 2: a name holds a backslash that is no escape of the table"},
      {kHeader + "1\trepaired\t\"Lanterm\tLantern\n", "line 2: a quoted field does not end with its quote"},
  };
  for (const Case& c : cases) {
    const AppliedTable applied = applyTable(c.table, "t.tsv", cards, nullptr);
    ASSERT_TRUE(applied.refusal) << c.refusal;
    EXPECT_EQ(c.refusal, *applied.refusal);
    EXPECT_EQ(0U, applied.repaired.size());
    EXPECT_TRUE(applied.renamed.empty());
  }
}
