#include "repair/cardRepair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/cardLine.h"

namespace {

std::string writtenForm(const RepairedCards& cards) {
  std::string out;
  for (std::size_t i = 0; i < cards.size(); ++i) appendCardLine(out, cards[i], "\n");
  return out;
}

}  // namespace

// What each report asks for comes back, and nothing else: the repair lines
// name every repaired card, one repaired to its own name too; the table's
// rows leave that one out and keep the unmatched ones. The repaired cards
// (the fields as read, a run of "|" one separator) and the counts are the
// same whatever is reported.
TEST(RepairCardLists, GivesWhatTheReportAsksForAndTheSameRepairEachTime) {
  for (const RepairReport report : {RepairReport::nothing, RepairReport::repairLines, RepairReport::changeTable}) {
    RepairRules rules(0.2675F);
    rules.report = report;
    const CardListRead cards("Lanterm|{1}||x|1\n\nLantern\nUnlisted Wanderer", rules);
    const ReferenceListRead references("Stone Bridge\nLantern\nLanterns", rules);
    const RepairResults repair = repairCardLists(cards, references, rules);
    SCOPED_TRACE(static_cast<int>(report));
    EXPECT_EQ("Lantern|{1}|x|1|\nLantern||||\n", writtenForm(repair.repaired));
    EXPECT_EQ(4U, repair.counts.cards);
    EXPECT_EQ(2U, repair.counts.repaired);
    EXPECT_EQ(2U, repair.counts.unmatched);
    const std::vector<std::size_t> lines = {1, 1};
    EXPECT_EQ(report == RepairReport::repairLines ? lines : std::vector<std::size_t>(), repair.repairLines);
    std::vector<std::size_t> rows;
    for (const CardChange& change : repair.changes) rows.push_back(change.card);
    const std::vector<std::size_t> listed = {0, 1, 3};
    EXPECT_EQ(report == RepairReport::changeTable ? listed : std::vector<std::size_t>(), rows);
  }
}

// Each list's warnings are its own, named as the rules name it; a second
// reading appends its lines and gives the warnings of its own bytes; the
// repaired cards of an earlier repair stay in front.
TEST(RepairCardLists, WarnsPerListAndAppends) {
  RepairRules rules(0.2675);
  rules.cardListName = "cards";
  rules.referenceName = "names";
  CardListRead cards("\xEF\xBB\xBFLantern\r\n", rules);
  ReferenceListRead references("Lantern\r\nImp", rules);
  ASSERT_EQ(2U, cards.warnings.size());
  EXPECT_EQ(0U, cards.warnings[0].rfind("cards starts with a UTF-8 byte-order mark", 0));
  EXPECT_EQ(0U, cards.warnings[1].rfind("cards has Windows (CR LF) line ends", 0));
  ASSERT_EQ(1U, references.warnings.size());
  EXPECT_EQ(0U, references.warnings[0].rfind("names has Windows (CR LF) line ends", 0));
  EXPECT_TRUE(cards.crLfKept);

  EXPECT_EQ(1U, cards.append("Imp|b", rules));
  EXPECT_EQ(2U, cards.lines);
  EXPECT_TRUE(cards.warnings.empty());
  EXPECT_FALSE(cards.crLfKept);
  const RepairResults first = repairCardLists(cards, references, rules);
  const RepairResults second = repairCardLists(cards, references, rules, {}, first.repaired);
  EXPECT_EQ("Imp|b|||\n", writtenForm(first.repaired));
  EXPECT_EQ("Imp|b|||\nImp|b|||\n", writtenForm(second.repaired));
}

// The precision of the rules decides at names far longer than 400 bytes
// where 0.2675 * n is a whole number (matching/tolerance_test.cpp has the
// products): a name at distance d from the one reference is repaired or
// unmatched as the single and the double product say.
TEST(RepairCardLists, ThePrecisionOfTheRulesDecidesAtLongNames) {
  struct Case {
    std::size_t length, distance;
    bool single, dbl;
  };
  const Case cases[] = {
      {6000, 1604, true, true},   {6000, 1605, true, false},  {7600, 2033, true, true},
      {7600, 2034, false, false}, {8000, 2140, false, false}, {30000, 8025, true, true},
  };
  for (const Case& c : cases) {
    const std::string name(c.length, 'a');
    for (const bool single : {true, false}) {
      const RepairRules rules = single ? RepairRules(0.2675F) : RepairRules(0.2675);
      const CardListRead cards(name, rules);
      const ReferenceListRead references(std::string(c.distance, 'b') + std::string(c.length - c.distance, 'a'), rules);
      EXPECT_EQ(single ? c.single : c.dbl, repairCardLists(cards, references, rules).counts.repaired == 1)
          << c.length << " bytes at " << c.distance << (single ? ", single" : ", double");
    }
  }
}
