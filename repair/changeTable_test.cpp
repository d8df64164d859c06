#include "repair/changeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(EscapeName, WritesControlBytesSoThatEveryRowKeepsSixFields) {
  struct Case {
    std::string name, escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"Stone Bridge", "Stone Bridge"},
      {"a\tb", "a\\tb"},
      {"Lantern\r", "Lantern\\r"},
      {"back\\slash", "back\\\\slash"},
      {"\\t", "\\\\t"},  // an escape as read stays readable as such
      {"\"Quoted\" and", "\\\"Quoted\\\" and"},
      {"end\"", "end\\\""},
      {"\\\"", "\\\\\\\""},
      {std::string("nul\0!", 5), "nul\\x00!"},
      {"\x01\x1F\x7F\n", "\\x01\\x1F\\x7F\\x0A"},
      {"Caf\xC3\xA9 \xE2\x99\x80 \x80\xFF", "Caf\xC3\xA9 \xE2\x99\x80 \x80\xFF"},  // bytes from 0x80 as they are
      {" ~|", " ~|"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.escaped, escapeName(c.name)) << testing::PrintToString(c.name);
}

// The rows of one repair: the header first, a card repaired to its own
// name left out, distances and limits in the rules' own precision. A name
// of 400 bytes at distance 107 passes in single precision (400 * 0.2675F is
// just above 107) and not in double precision (just 107).
TEST(ChangeTable, ListsChangedAndUnmatchedCardsByLine) {
  const std::string name400(400, 'a');
  const std::string at107 = std::string(107, 'b') + std::string(293, 'a');
  struct Case {
    Tolerance tolerance;
    std::string row400;
  };
  const Case cases[] = {
      {0.2675F, "4\trepaired\t" + name400 + "\t" + at107 + "\t107\t107\t\t-\n"},
      // Twice the tolerance of 400 bytes in double precision is below 214.
      {0.2675, "4\tunmatched\t" + name400 + "\t\t-\t106\t" + at107 + "\t107\n"},
  };
  for (const Case& c : cases) {
    RepairRules rules(c.tolerance);
    rules.report = RepairReport::changeTable;
    const CardListRead cards("Lanterm|{R}\nLantern\n\n" + name400 + "\n", rules);
    const ReferenceListRead references("Lantern\n" + at107 + "\n", rules);
    const RepairResults repair = repairCardLists(cards, references, rules);
    std::string printed;
    printChangeTable(cards.cards, references.names, repair.changes, [&](std::string_view lines) {
      printed.append(lines);
      printed += '\n';
    });
    EXPECT_EQ(
        "line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance\n"
        "1\trepaired\tLanterm\tLantern\t1\t1\t\t-\n"
        "3\tunmatched\t\t\t-\t-\t\t-\n" +
            c.row400,
        printed);
  }
}

// The suggestion: for an unmatched card the nearest name within twice its
// tolerance, escaped as the other names; for a repaired one a name strictly
// nearer than its new one (an identical later name), not one as near.
TEST(ChangeTable, SuggestsTheNearestName) {
  RepairRules rules(0.2675F);
  rules.report = RepairReport::changeTable;
  const ReferenceListRead references(
      "Ironbark Sentinel\nIronbark Sentinels\nQuarry\tTroll\nSunspire Cleric\nSunspire Clerid\n", rules);
  const CardListRead cards("Ironbark Sentinels\nQaurry\tTrlol\nSunspire Clerix\nXanthor the Unlisted\n", rules);
  const RepairResults repair = repairCardLists(cards, references, rules);
  std::string printed;
  printChangeTable(cards.cards, references.names, repair.changes, [&](std::string_view lines) {
    printed.append(lines);
    printed += '\n';
  });
  EXPECT_EQ(
      "line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance\n"
      "1\trepaired\tIronbark Sentinels\tIronbark Sentinel\t1\t4\tIronbark Sentinels\t0\n"
      "2\tunmatched\tQaurry\\tTrlol\t\t-\t3\tQuarry\\tTroll\t4\n"
      "3\trepaired\tSunspire Clerix\tSunspire Cleric\t1\t4\t\t-\n"
      "4\tunmatched\tXanthor the Unlisted\t\t-\t5\t\t-\n",
      printed);
}

// A long table goes out in pieces of whole lines of about 64 KiB, the
// header alone for a repair that changed nothing.
TEST(ChangeTable, PrintsWholeLinesInPiecesOfAbout64KiB) {
  RepairRules rules(0.2675F);
  rules.report = RepairReport::changeTable;
  std::string list;
  for (int i = 0; i < 20000; ++i) list += "Unlisted " + std::to_string(i) + "\n";
  const ReferenceListRead references("Lantern", rules);
  for (const std::string& cardBytes : {std::string("Lantern\n"), list}) {
    const CardListRead cards(cardBytes, rules);
    const RepairResults repair = repairCardLists(cards, references, rules);
    std::vector<std::string> pieces;
    printChangeTable(cards.cards, references.names, repair.changes,
                     [&](std::string_view lines) { pieces.emplace_back(lines); });
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_NE('\n', pieces[i].back());
      EXPECT_LT(pieces[i].size(), std::size_t{64} * 1024 + 100);
      if (i + 1 < pieces.size()) {
        EXPECT_GE(pieces[i].size() + 1, std::size_t{64} * 1024);
      }
      joined += pieces[i] + "\n";
    }
    EXPECT_EQ(1 + repair.changes.size(), static_cast<std::size_t>(std::count(joined.begin(), joined.end(), '\n')));
    EXPECT_EQ(cardBytes == list, pieces.size() > 1);
  }
}
