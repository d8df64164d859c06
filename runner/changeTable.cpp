#include "runner/changeTable.h"

#include <cstdint>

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

ChangeTable::ChangeTable(RunStatus& runStatus, Tolerance programTolerance)
    : status(runStatus), tolerance(programTolerance) {
  status.printLine("line\tstatus\tname as read\tnew name\tdistance\tlargest passing");
}

void ChangeTable::operator()(std::size_t index, const Cards& read, const std::string* newName) {
  const std::string& nameAsRead = read.nameRef();
  if (newName != nullptr && *newName == nameAsRead) return;
  const std::int64_t largest = tolerance.largestPassing(nameAsRead.size());
  std::string row = std::to_string(index + 1);
  row += newName != nullptr ? "\trepaired\t" : "\tunmatched\t";
  row += escapeName(nameAsRead);
  row += '\t';
  if (newName != nullptr) {
    row += escapeName(*newName);
    row += '\t';
    // Only listed cards are measured again, and a passing distance is
    // below a quarter of the name's length.
    row += std::to_string(levenshteinDistance(nameAsRead, *newName));
  } else {
    row += "\t-";
  }
  row += '\t';
  row += largest < 0 ? "-" : std::to_string(largest);
  status.printLine(row);
}
