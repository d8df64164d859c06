#include "report/changeTable.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/consoleRun.h"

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

// The rows of one pass: the header first, a card repaired to its own name
// left out, distances and limits in the table's own precision.
TEST(ChangeTable, ListsChangedAndUnmatchedCardsByLine) {
  const std::string name400(400, 'a');
  const std::string at107 = std::string(107, 'b') + std::string(293, 'a');
  struct Case {
    Tolerance tolerance;
    std::string largest400;
  };
  for (const Case& c : {Case{0.2675F, "107"}, Case{0.2675, "106"}}) {
    const auto run = captureConsole([&] {
      RunStatus status("cardrestore");
      ChangeTable table(status, c.tolerance);
      Cards card;
      const std::string_view lantern = "Lantern";
      const std::string_view far = at107;
      card.setName("Lanterm");
      table(0, card.view(), &lantern);
      card.setName("Lantern");
      table(1, card.view(), &lantern);
      card.setName("");
      table(2, card.view(), nullptr);
      card.setName(name400);
      table(9, card.view(), &far);
      table.finish();
      return status.ok();
    });
    EXPECT_TRUE(run.result);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(
        "line\tstatus\tname as read\tnew name\tdistance\tlargest passing\n"
        "1\trepaired\tLanterm\tLantern\t1\t1\n"
        "3\tunmatched\t\t\t-\t-\n"
        "10\trepaired\t" +
            name400 + "\t" + at107 + "\t107\t" + c.largest400 + "\n",
        run.out);
  }
}
