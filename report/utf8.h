#ifndef REPORT_UTF8_H
#define REPORT_UTF8_H

#include <string>
#include <string_view>

// Decodes `bytes` as UTF-8 and appends the characters to `units` as UTF-16
// (a character above U+FFFF as a surrogate pair). Only well-formed UTF-8 is
// taken: a sequence that is truncated, overlong (a character in more bytes
// than it needs), a surrogate (U+D800 to U+DFFF) or above U+10FFFF, and any
// stray continuation byte make it return false, with `units` then holding
// an unspecified prefix. The empty text is valid.
bool appendUtf16(std::string_view bytes, std::u16string& units);

#endif
