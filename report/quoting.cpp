#include "report/quoting.h"

#include <cstddef>

#include "report/utf8.h"

namespace {

// The length of the printable UTF-8 character at the start of `text`, or 0
// when its first byte is to be escaped: a control, a C1 control, or a byte
// that does not begin a well-formed character.
std::size_t printableLength(std::string_view text) {
  const Utf8Character first = firstUtf8Character(text);
  if (first.length == 1) return first.character >= 0x20 && first.character != 0x7F ? 1 : 0;
  return first.character >= 0xA0 ? first.length : 0;
}

// The letter of a C escape for `byte`, or 0 when it is written in octal.
char escapeLetter(unsigned char byte) {
  switch (byte) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
  }
}

// What a text needs: quotes at all (a shell would read it otherwise as it
// stands), and whether double quotes do: a single quote is in it, and every
// other byte means itself between double quotes and outside them.
struct Needs {
  bool quotes = false;
  bool doubleQuotes = false;
};

Needs needsOf(std::string_view text) {
  Needs needs;
  needs.quotes = text.empty();
  bool apostrophe = false;
  bool allPlain = true;  // nothing but bytes that mean themselves either way
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = printableLength(text.substr(i));
    if (length == 0) {  // an escape
      needs.quotes = true;
      allPlain = false;
      ++i;
      continue;
    }
    i += length;
    if (length > 1 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) continue;
    switch (c) {
      case '%': case '+': case ',': case '-': case '.': case '/': case ':': case ']': case '_': case '@':
        break;
      case '\'':
        apostrophe = true;
        needs.quotes = true;
        break;
      case ' ':
        needs.quotes = true;
        break;
      case '{': case '}':  // special alone
        if (text.size() == 1) {
          needs.quotes = true;
        } else {
          allPlain = false;
        }
        break;
      case '#': case '~':  // special at the start
        if (i == 1) {
          needs.quotes = true;
        } else {
          allPlain = false;
        }
        break;
      default:  // ! " $ & ( ) * ; < = > ? [ \ ^ ` |
        needs.quotes = true;
        allPlain = false;
        break;
    }
  }
  needs.doubleQuotes = apostrophe && allPlain;
  return needs;
}

std::string singleQuoted(std::string_view text) {
  static const char octal[] = "01234567";
  std::string quoted = "'";
  bool inEscape = false;  // inside $'...'
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = printableLength(text.substr(i));
    if (length == 0) {
      if (!inEscape) quoted += "'$'";
      inEscape = true;
      const auto byte = static_cast<unsigned char>(text[i]);
      quoted += '\\';
      if (const char letter = escapeLetter(byte)) {
        quoted += letter;
      } else {
        quoted += octal[byte >> 6];
        quoted += octal[(byte >> 3) & 7];
        quoted += octal[byte & 7];
      }
      ++i;
      continue;
    }
    if (text[i] == '\'') {
      quoted += "'\\''";  // closes $'...' too
    } else {
      if (inEscape) quoted += "''";
      quoted.append(text.substr(i, length));
    }
    inEscape = false;
    i += length;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace

std::string quoteName(std::string_view name) {
  const Needs needs = needsOf(name);
  if (!needs.quotes) return std::string(name);
  return needs.doubleQuotes ? '"' + std::string(name) + '"' : singleQuoted(name);
}

std::string quoteAlways(std::string_view text) {
  return needsOf(text).doubleQuotes ? '"' + std::string(text) + '"' : singleQuoted(text);
}
