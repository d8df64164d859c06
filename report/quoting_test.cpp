#include "report/quoting.h"

#include <gtest/gtest.h>

#include <string>

// The forms of GNU ls --quoting-style=shell-escape (quoteName) and
// shell-escape-always (quoteAlways) in a UTF-8 locale, as coreutils 9.1
// prints them.
TEST(Quoting, QuotesAsTheGnuToolsDo) {
  struct Case {
    std::string text, name, always;
  };
  const Case cases[] = {
      {"reference.txt", "reference.txt", "'reference.txt'"},
      {"", "''", "''"},
      {"a b", "'a b'", "'a b'"},
      {"no\nsuch", "'no'$'\\n''such'", "'no'$'\\n''such'"},
      {"\nx", "''$'\\n''x'", "''$'\\n''x'"},
      {"x\n", "'x'$'\\n'", "'x'$'\\n'"},
      {"\t\r\x1B", "''$'\\t\\r\\033'", "''$'\\t\\r\\033'"},
      {"\a\b\f\v\x7F", "''$'\\a\\b\\f\\v\\177'", "''$'\\a\\b\\f\\v\\177'"},
      {"-n", "-n", "'-n'"},
      {"--x", "--x", "'--x'"},
      // A single quote alone in double quotes, else closed and escaped.
      {"it's", "\"it's\"", "\"it's\""},
      {"it's a", "\"it's a\"", "\"it's a\""},
      {"a'$", "'a'\\''$'", "'a'\\''$'"},
      {"a'\n", "'a'\\'''$'\\n'", "'a'\\'''$'\\n'"},
      // Shell specials, some only at the start or alone.
      {"a$b", "'a$b'", "'a$b'"},
      {"x?", "'x?'", "'x?'"},
      {"a\\b", "'a\\b'", "'a\\b'"},
      {"\"q\"", "'\"q\"'", "'\"q\"'"},
      {"#a", "'#a'", "'#a'"},
      {"a#", "a#", "'a#'"},
      {"~a", "'~a'", "'~a'"},
      {"a~", "a~", "'a~'"},
      {"{", "'{'", "'{'"},
      {"{a}", "{a}", "'{a}'"},
      {"a=b", "'a=b'", "'a=b'"},
      {"%+,-./:]_@", "%+,-./:]_@", "'%+,-./:]_@'"},
      // Printable UTF-8 as it is; C1 controls and bytes that are not UTF-8
      // escaped byte by byte.
      {"Caf\xC3\xA9", "Caf\xC3\xA9", "'Caf\xC3\xA9'"},
      {"\xC2\x85", "''$'\\302\\205'", "''$'\\302\\205'"},
      {"a\xFF", "'a'$'\\377'", "'a'$'\\377'"},
      {"\xE2\x99", "''$'\\342\\231'", "''$'\\342\\231'"},
      {"\xC0\xAF", "''$'\\300\\257'", "''$'\\300\\257'"},  // overlong
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, quoteName(c.text)) << testing::PrintToString(c.text);
    EXPECT_EQ(c.always, quoteAlways(c.text)) << testing::PrintToString(c.text);
  }
}
