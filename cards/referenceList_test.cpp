#include "cards/referenceList.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cards/lines.h"

// The list against the names put in: empty names and repeats kept, bytes
// of every value, in order.
// Also where the ends pass from 32 bits to full width (an edge moved down
// to reach it): at the start, part way, never.
TEST(ReferenceList, GivesBackEachNameAsPutIn) {
  const std::vector<std::string> names = {"Lantern", "",      "Stone Bridge", "", std::string("a\0b", 3),
                                          "Lantern", "\xff\r"};
  for (const std::size_t narrowMost : {std::size_t{0}, std::size_t{20}, ReferenceList::kNarrowMost}) {
    ReferenceList list(narrowMost);
    EXPECT_TRUE(list.empty());
    list.reserve(names.size(), 40);
    for (const std::string& name : names) list.push_back(name);
    EXPECT_FALSE(list.empty());
    ASSERT_EQ(names.size(), list.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], list[i]) << i << ", edge " << narrowMost;
  }
}

namespace {

// The names of `text` by the line rule itself, one string each.
std::vector<std::string> linesOf(const std::string& text, bool crLfIsLineEnd) {
  std::vector<std::string> lines;
  forEachLine(text, crLfIsLineEnd, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

void expectNames(const std::vector<std::string>& expected, const ReferenceList& list, const std::string& where) {
  ASSERT_EQ(expected.size(), list.size()) << where;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], list[i]) << where << " name " << i;
}

}  // namespace

// A text taken over whole gives the names of the line rule, under both
// rules: CRs alone and before a CR LF kept in the name, empty lines, a last
// line with and without its line end; then the list takes more names, by
// name and by text, after them.
TEST(ReferenceList, TakesOverATextLineByLine) {
  const std::vector<std::string> texts = {
      "",
      "\n",
      "\r\n",
      "Lantern",
      "Lantern\n",
      "Lantern\r\nStone Bridge\r\n",
      "Lantern\r\nStone Bridge",
      "a\r\r\n\r\n\n\rb\r\n\r",
      "mixed\nends\r\nhere\n\n",
      std::string("a\0b\r\n\xff\r\n", 9),
  };
  for (const bool crLf : {false, true}) {
    for (const std::string& text : texts) {
      for (const std::size_t narrowMost : {std::size_t{0}, std::size_t{8}, ReferenceList::kNarrowMost}) {
        const std::string where =
            (crLf ? "CR LF rule, text \"" : "LF rule, text \"") + text + "\", edge " + std::to_string(narrowMost);
        std::vector<std::string> expected = linesOf(text, crLf);
        ReferenceList list(narrowMost);
        list.appendLines(text, crLf);
        expectNames(expected, list, where);
        // A name put in after the text, then another text copied after it.
        list.push_back("Tail");
        expected.push_back("Tail");
        list.appendLines(text, crLf);
        for (const std::string& line : linesOf(text, crLf)) expected.push_back(line);
        list.push_back("");
        expected.push_back("");
        expectNames(expected, list, where + " and more");
      }
    }
  }
}
