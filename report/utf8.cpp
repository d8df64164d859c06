#include "report/utf8.h"

#include <cstddef>

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Character firstUtf8Character(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {lead, 1};
  // The length of the sequence, the bits of the lead byte, and the
  // smallest character that needs that many bytes.
  std::size_t length = 0;
  char32_t character = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    character = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    character = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    character = lead & 0x07;
    smallest = 0x10000;
  } else {
    return {};  // a continuation byte without a lead, or 0xF8 to 0xFF
  }
  if (bytes.size() < length) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[k]);
    if (!isContinuation(next)) return {};
    character = (character << 6) | (next & 0x3F);
  }
  if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return {};
  return {character, length};
}

bool appendUtf16(std::string_view bytes, std::u16string& units) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Character next = firstUtf8Character(bytes.substr(i));
    if (next.length == 0) return false;
    char32_t character = next.character;
    if (character < 0x10000) {
      units.push_back(static_cast<char16_t>(character));
    } else {
      character -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (character >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (character & 0x3FF)));
    }
    i += next.length;
  }
  return true;
}
