#include "cards/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text, bool crLfIsLineEnd) {
  std::vector<std::string> lines;
  forEachLine(text, crLfIsLineEnd, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ForEachLine, LineRule) {
  struct Case {
    std::string text;
    bool crLfIsLineEnd;
    Lines expected;
  };
  const Case cases[] = {
      {"a\nb\n", false, {"a", "b"}},
      {"a\nb", false, {"a", "b"}},  // the last line needs no line end
      {"", false, {}},
      {"\n", false, {""}},
      {"\n\n", false, {"", ""}},
      {"a\n\nb", false, {"a", "", "b"}},
      {std::string("a\0b\n", 4), false, {std::string("a\0b", 3)}},
      // CR LF where the platform does not read it as a line end: CR is data.
      {"a\r\nb\r\n", false, {"a\r", "b\r"}},
      {"\r\n", false, {"\r"}},
      // Where it does (Windows), the pair is the line end; a lone CR is data.
      {"a\r\nb\r\n", true, {"a", "b"}},
      {"a\r\nb", true, {"a", "b"}},
      {"\r\n", true, {""}},
      {"a\rb\n", true, {"a\rb"}},
      {"a\r", true, {"a\r"}},
      {"a\r\r\n", true, {"a\r"}},
      {"a\n\r\n", true, {"a", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, linesOf(c.text, c.crLfIsLineEnd))
        << testing::PrintToString(c.text) << " crlf=" << c.crLfIsLineEnd;
  }
}
