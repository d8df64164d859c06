#include "report/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* what;
  std::string bytes;
  bool valid;
  std::u16string units;  // when valid
};

TEST(AppendUtf16, DecodesWellFormedUtf8AndRefusesEverythingElse) {
  const Case cases[] = {
      {"empty", "", true, u""},
      {"ASCII, controls included", std::string("Imp\t|\r\0x", 9), true, std::u16string(u"Imp\t|\r\0x", 9)},
      {"two-byte letters", "Caf\xC3\xA9 R\xC3\xBCstung", true, u"Caf\u00E9 R\u00FCstung"},
      {"three-byte symbol", "\xE2\x99\x80 \xE2\x80\x94", true, u"\u2640 \u2014"},
      {"four-byte character, a surrogate pair", "a\xF0\x9F\x82\xA1z", true, u"a\xD83C\xDCA1z"},
      {"smallest of each length", std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10), true,
       std::u16string(u"\0\u0080\u0800\xD800\xDC00", 5)},
      {"largest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true, u"\x7F\u07FF\uFFFF\xDBFF\xDFFF"},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", true, u"\uD7FF\uE000"},
      {"Latin-1 byte", "Caf\xE9", false, u""},
      {"stray continuation byte", "a\x80z", false, u""},
      {"lead byte then ASCII", "\xC3z", false, u""},
      {"two-byte sequence cut at the end", "Caf\xC3", false, u""},
      {"three-byte sequence cut at the end", "\xE2\x99", false, u""},
      {"four-byte sequence cut at the end", "\xF0\x9F\x82", false, u""},
      {"overlong two bytes", "\xC0\xAF", false, u""},
      {"overlong two bytes, largest", "\xC1\xBF", false, u""},
      {"overlong three bytes", "\xE0\x9F\xBF", false, u""},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, u""},
      {"high surrogate", "\xED\xA0\x80", false, u""},
      {"low surrogate", "\xED\xBF\xBF", false, u""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, u""},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", false, u""},
      {"byte 0xFF", "\xFF", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string units = u"<";
    const bool valid = appendUtf16(c.bytes, units);
    EXPECT_EQ(valid, c.valid) << c.what;
    if (c.valid) {
      EXPECT_EQ(units, u"<" + c.units) << c.what;
    }
  }
}

}  // namespace
