#include "web/pageRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The outputs of one small run by each rule and line end, in the console
// programs' bytes; the end-to-end cases are run on the built page by
// page_test.mjs.
TEST(RunForPage, GivesTheProgramsBytesByEachRuleAndLineEnd) {
  const std::string cards = "\xEF\xBB\xBFXyzzy|{1}|1|Artifact|1\r\nImp|{B}|1|Instant|1\r\nLantern|||\nLanterm";
  const std::string references = "Lantern\r\nImp\r\n";
  struct Case {
    bool doublePrecision, windowsLineEnds;
    std::string repaired, echo, changes;
    std::vector<std::string> warnings;
    std::size_t repairedCount;
  };
  const std::string header =
      "line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance";
  const std::string bom = "my cards.txt starts with a UTF-8 byte-order mark; its three bytes are kept as the start of "
                          "the first name (README: \"Byte-order mark\")";
  const std::string crLf = " has Windows (CR LF) line ends; each CR is kept as part of its line (README: \"Line ends\")";
  const Case cases[] = {
      // Linux: each CR stays data, so "Imp" (3 bytes) meets only "Imp\r",
      // and "Lanterm" is two edits from "Lantern\r".
      {false, false, "Lantern\r||||\n",
       "\xEF\xBB\xBFXyzzy|{1}|1|Artifact|1\r\nImp|{B}|1|Instant|1\r\nLantern||||\nLanterm||||\n",
       header + "\n1\tunmatched\t\xEF\xBB\xBFXyzzy\t\t-\t2\t\t-\n2\tunmatched\tImp\t\t-\t0\tImp\\r\t1\n"
                "3\trepaired\tLantern\tLantern\\r\t1\t1\t\t-\n4\tunmatched\tLanterm\t\t-\t1\tLantern\\r\t2\n",
       {bom, "my cards.txt" + crLf, "names" + crLf}, 1},
      // Windows: CR LF ends a line, and every line written ends in CR LF,
      // the table's too; cards repaired to their own name are not listed.
      {true, true, "Imp|{B}|1|Instant|1\r\nLantern||||\r\nLantern||||\r\n",
       "\xEF\xBB\xBFXyzzy|{1}|1|Artifact|1\r\nImp|{B}|1|Instant|1\r\nLantern||||\r\nLanterm||||\r\n",
       header + "\r\n1\tunmatched\t\xEF\xBB\xBFXyzzy\t\t-\t2\t\t-\r\n4\trepaired\tLanterm\tLantern\t1\t1\t\t-\r\n", {bom},
       3},
  };
  for (const Case& c : cases) {
    PageRules rules;
    rules.doublePrecision = c.doublePrecision;
    rules.windowsLineEnds = c.windowsLineEnds;
    std::vector<std::size_t> progress;
    const PageOutputs out = runForPage(cards, references, "my cards.txt", "names", rules,
                                       [&](std::size_t done, std::size_t total) {
                                         EXPECT_EQ(4U, total);
                                         progress.push_back(done);
                                       });
    SCOPED_TRACE(c.windowsLineEnds ? "Windows" : "Linux");
    EXPECT_EQ(c.repaired, out.repairedCards);
    EXPECT_EQ(c.echo, out.echo);
    EXPECT_EQ(c.changes, out.changes);
    EXPECT_EQ(c.warnings, out.warnings);
    EXPECT_EQ(!c.windowsLineEnds, out.crLfKept);
    EXPECT_EQ(4U, out.scrambledCards);
    EXPECT_EQ(c.repairedCount, out.repairedCount);
    EXPECT_EQ(4 - c.repairedCount, out.unmatchedCount);
    EXPECT_EQ(std::vector<std::size_t>{4}, progress);
    EXPECT_EQ("", out.swappedLists);
  }
}

// Lists given the wrong way round: the programs' warning, with the page's
// names of the files.
TEST(RunForPage, SaysWhenTheListsLookSwapped) {
  const PageOutputs out = runForPage("Lantern\nImp\n", "Lanterm|3|1|Artifact|2\nImp|{B}|1|Instant|1\n", "names.txt",
                                     "my cards.txt", PageRules{});
  EXPECT_EQ(0U, out.repairedCount);
  EXPECT_NE(std::string::npos, out.swappedLists.find("look swapped: no line of names.txt has fields")) << out.swappedLists;
  EXPECT_NE(std::string::npos, out.swappedLists.find("most lines of my cards.txt hold '|'")) << out.swappedLists;
}

}  // namespace
