#include "repair/changeTable.h"

#include <cstddef>

std::string escapeName(std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (byte < 0x20 || byte == 0x7F) {
      escaped += "\\x";
      escaped += hex[byte >> 4];
      escaped += hex[byte & 0xF];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void printChangeTable(const CardList& cards, const ReferenceList& references, const std::vector<CardChange>& changes,
                      const std::function<void(std::string_view lines)>& print) {
  constexpr std::size_t kPiece = std::size_t{64} * 1024;
  std::string pending(
      "line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance\n");
  const auto flush = [&] {
    pending.pop_back();  // print ends the last line
    print(pending);
    pending.clear();
  };
  for (const CardChange& change : changes) {
    const bool found = change.reference != CardChange::unmatched;
    pending += std::to_string(change.card + 1);
    pending += found ? "\trepaired\t" : "\tunmatched\t";
    pending += escapeName(cards[change.card].name);
    pending += '\t';
    if (found) {
      pending += escapeName(references[change.reference]);
      pending += '\t';
      pending += std::to_string(change.distance);
    } else {
      pending += "\t-";
    }
    pending += '\t';
    pending += change.largestPassing < 0 ? "-" : std::to_string(change.largestPassing);
    pending += '\t';
    if (change.nearest != CardChange::unmatched) {
      pending += escapeName(references[change.nearest]);
      pending += '\t';
      pending += std::to_string(change.nearestDistance);
    } else {
      pending += "\t-";
    }
    pending += '\n';
    if (pending.size() >= kPiece) flush();
  }
  if (!pending.empty()) flush();
}
