#include "report/changeTable.h"

#include <cstdint>
#include <utility>

#include "matching/levenshtein.h"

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

ChangeTable::ChangeTable(std::function<void(std::string_view)> printLines, Tolerance programTolerance)
    : print(std::move(printLines)),
      tolerance{programTolerance},
      pending("line\tstatus\tname as read\tnew name\tdistance\tlargest passing\n") {}

void ChangeTable::finish() {
  if (pending.empty()) return;
  pending.pop_back();  // print ends the last line
  print(pending);
  pending.clear();
}

void ChangeTable::operator()(std::size_t index, const CardView& read, const std::string_view* newName) {
  const std::string_view nameAsRead = read.name;
  if (newName != nullptr && *newName == nameAsRead) return;
  const std::int64_t largest = tolerance.largestPassing(nameAsRead.size());
  pending += std::to_string(index + 1);
  pending += newName != nullptr ? "\trepaired\t" : "\tunmatched\t";
  pending += escapeName(nameAsRead);
  pending += '\t';
  if (newName != nullptr) {
    pending += escapeName(*newName);
    pending += '\t';
    // Only listed cards are measured again, and a passing distance is
    // below a quarter of the name's length.
    pending += std::to_string(levenshteinDistance(nameAsRead, *newName));
  } else {
    pending += "\t-";
  }
  pending += '\t';
  pending += largest < 0 ? "-" : std::to_string(largest);
  pending += '\n';
  if (pending.size() >= kPiece) finish();
}
