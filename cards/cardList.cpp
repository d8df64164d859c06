#include "cards/cardList.h"

#include <algorithm>
#include <utility>

#include "cards/cardLine.h"
#include "cards/lines.h"

namespace {

// A length as 7 bits a byte, lowest first, the top bit set on every byte
// but the last.
void appendLength(std::string& out, std::size_t length) {
  while (length >= 0x80) {
    out += static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  out += static_cast<char>(length);
}

std::size_t lengthBytes(std::size_t length) {
  std::size_t bytes = 1;
  for (; length >= 0x80; length >>= 7) ++bytes;
  return bytes;
}

std::size_t fieldBytes(std::string_view field) { return lengthBytes(field.size()) + field.size(); }

std::size_t takeLength(const char*& at) {
  std::size_t length = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return length;
  }
}

}  // namespace

CardView CardList::operator[](std::size_t i) const {
  const Span& span = spans[i];
  const char* at = bytes.data() + span.start;
  if ((span.size & kFields) == 0) return splitCardLine(std::string_view(at, span.size));
  std::string_view fields[5];
  for (std::string_view& field : fields) {
    const std::size_t length = takeLength(at);
    field = std::string_view(at, length);
    at += length;
  }
  return CardView{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

void CardList::reserve(std::size_t cards, std::size_t moreBytes) {
  spans.reserve(spans.size() + cards);
  bytes.reserve(bytes.size() + moreBytes);
}

std::size_t CardList::appendLines(std::string text, bool crLfIsLineEnd) {
  // Room for every line at once (a line end more than lines at most):
  // growing by doubling would hold the old and the new array together.
  spans.reserve(spans.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  const std::size_t base = bytes.size();
  const std::size_t before = spans.size();
  forEachLine(text, crLfIsLineEnd, [&](std::string_view line) {
    spans.push_back(Span{base + static_cast<std::size_t>(line.data() - text.data()), line.size()});
  });
  if (base == 0) {
    bytes = std::move(text);
  } else {
    bytes += text;
  }
  return spans.size() - before;
}

void CardList::appendRenamed(const CardView& card, std::string_view name) {
  const std::string_view fields[5] = {name, card.mana, card.cmc, card.type, card.count};
  appendFields(fields);
}

std::size_t CardList::bytesFor(const CardView& card, std::string_view name) {
  return fieldBytes(name) + fieldBytes(card.mana) + fieldBytes(card.cmc) + fieldBytes(card.type) +
         fieldBytes(card.count);
}

void CardList::appendFields(const std::string_view (&fields)[5]) {
  const std::size_t start = bytes.size();
  for (const std::string_view field : fields) {
    appendLength(bytes, field.size());
    bytes += field;
  }
  spans.push_back(Span{start, (bytes.size() - start) | kFields});
}
