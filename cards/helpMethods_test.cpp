#include "cards/helpMethods.h"

#include <gtest/gtest.h>

TEST(EndsWith, ComparesTrailingBytesExactly) {
  struct Case {
    const char* str;
    const char* suffix;
    bool expected;
  };
  const Case cases[] = {
      {"scrambled.txt", ".txt", true}, {".txt", ".txt", true}, {"txt", ".txt", false}, {"scrambled.TXT", ".txt", false},
      {"list.txt.bak", ".txt", false}, {"anything", "", true}, {"", "", true},         {"", ".txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, endsWith(c.str, c.suffix)) << c.str << " / " << c.suffix;
}
