#ifndef REPORT_UTF8_H
#define REPORT_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

// Decodes `bytes` as UTF-8 and appends the characters to `units` as UTF-16
// (a character above U+FFFF as a surrogate pair). Only well-formed UTF-8 is
// taken: a sequence that is truncated, overlong (a character in more bytes
// than it needs), a surrogate (U+D800 to U+DFFF) or above U+10FFFF, and any
// stray continuation byte make it return false, with `units` then holding
// an unspecified prefix. The empty text is valid.
bool appendUtf16(std::string_view bytes, std::u16string& units);

// The first character of `bytes` as appendUtf16 takes it: the character and
// the length of its well-formed UTF-8 sequence, or a length of 0 when
// `bytes` is empty or does not begin with a well-formed sequence.
struct Utf8Character {
  char32_t character = 0;
  std::size_t length = 0;
};
Utf8Character firstUtf8Character(std::string_view bytes);

#endif
