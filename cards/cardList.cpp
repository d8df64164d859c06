#include "cards/cardList.h"

#include <algorithm>
#include <limits>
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
  if ((span.size & kUnsplit) != 0) return splitCardLine(std::string_view(at, span.size & ~kUnsplit));
  if ((span.size & kFields) == 0) {
    const FieldSpans& f = fieldSpans[i];
    const auto field = [&](int k) { return std::string_view(at + f.begin[k], f.end[k] - f.begin[k]); };
    return CardView{field(0), field(1), field(2), field(3), field(4)};
  }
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
  fieldSpans.reserve(fieldSpans.size() + cards);
  bytes.reserve(bytes.size() + moreBytes);
}

std::size_t CardList::appendLines(std::string text, bool crLfIsLineEnd) {
  // Room for every line at once (a line end more than lines at most):
  // growing by doubling would hold the old and the new array together.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  spans.reserve(spans.size() + lines);
  fieldSpans.reserve(fieldSpans.size() + lines);
  const std::size_t base = bytes.size();
  const std::size_t before = spans.size();
  forEachLine(text, crLfIsLineEnd, [&](std::string_view line) {
    const std::uint64_t start = base + static_cast<std::size_t>(line.data() - text.data());
    FieldSpans f{};
    if (line.size() > std::numeric_limits<std::uint32_t>::max()) {
      spans.push_back(Span{start, line.size() | kUnsplit});
      fieldSpans.push_back(f);
      return;
    }
    // The one split of the line: its fields as offsets from its start (an
    // empty field is [0, 0)).
    const CardView card = splitCardLine(line);
    const std::string_view fields[5] = {card.name, card.mana, card.cmc, card.type, card.count};
    for (int k = 0; k < 5; ++k) {
      if (fields[k].empty()) continue;
      f.begin[k] = static_cast<std::uint32_t>(fields[k].data() - line.data());
      f.end[k] = static_cast<std::uint32_t>(f.begin[k] + fields[k].size());
    }
    spans.push_back(Span{start, line.size()});
    fieldSpans.push_back(f);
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
  fieldSpans.push_back(FieldSpans{});
}
