#include "runner/appliedTable.h"

#include <cerrno>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "listfiles/listFiles.h"
#include "report/quoting.h"
#include "runner/fileReport.h"

namespace {

// The fields of one line, tab-separated; a field that begins with '"' is
// quoted as spreadsheets and Python's csv module quote (a '""' inside is one
// '"'). False when a quoted field does not end with its quote before the
// next tab or the end of the line.
bool splitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t at = 0;
  for (;;) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      ++at;
      for (;;) {
        if (at >= line.size()) return false;
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      if (at < line.size() && line[at] != '\t') return false;
    } else {
      const std::size_t tab = line.find('\t', at);
      const std::size_t end = tab == std::string_view::npos ? line.size() : tab;
      field.assign(line.substr(at, end - at));
      at = end;
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) return true;
    ++at;  // the tab
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The name that escapeName() (repair/changeTable.h) wrote as `field`, or
// nothing when an escape is not one of its.
std::optional<std::string> unescape(std::string_view field) {
  std::string name;
  name.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      name += field[i];
      continue;
    }
    if (++i >= field.size()) return std::nullopt;
    switch (field[i]) {
      case 't': name += '\t'; break;
      case 'r': name += '\r'; break;
      case '\\': name += '\\'; break;
      case '"': name += '"'; break;
      case 'x': {
        const int high = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return name;
}

// The line number `field` gives, 1 to `count`, or 0.
std::size_t lineNumber(std::string_view field, std::size_t count) {
  if (field.empty() || field.size() > 19) return 0;
  std::size_t number = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  return number <= count ? number : 0;
}

bool isHeader(const std::vector<std::string>& fields) {
  static const std::vector<std::string> eight = {
      "line", "status", "name as read", "new name", "distance", "largest passing", "nearest name", "nearest distance"};
  const std::vector<std::string> six(eight.begin(), eight.begin() + 6);
  return fields == eight || fields == six;
}

}  // namespace

AppliedTable applyTable(std::string_view table, std::string_view tableName, const CardList& cards,
                        const ReferenceList* references) {
  AppliedTable out;
  const auto refuse = [&out](std::size_t row, const std::string& why) {
    out.refusal = "line " + std::to_string(row) + ": " + why;
    return std::move(out);
  };
  if (table.substr(0, 3) == "\xEF\xBB\xBF") table.remove_prefix(3);
  // Per card listed: its new name, or nothing (left out); and where.
  std::vector<std::optional<std::string>> newName(cards.size());
  std::vector<std::size_t> listedAt(cards.size(), 0);
  std::vector<std::string> fields;
  bool headerSeen = false;
  std::size_t row = 0;
  for (std::size_t start = 0; start < table.size();) {
    const std::size_t end = std::min(table.find('\n', start), table.size());
    std::string_view line = table.substr(start, end - start);
    start = end + 1;
    ++row;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const bool split = splitFields(line, fields);
    if (!headerSeen) {
      if (!split || !isHeader(fields)) return refuse(row, "not the header of a table of --changes");
      headerSeen = true;
      continue;
    }
    if (!split) return refuse(row, "a quoted field does not end with its quote");
    if (fields.size() < 4) return refuse(row, std::to_string(fields.size()) + " fields, not 8");
    const std::size_t number = lineNumber(fields[0], cards.size());
    if (number == 0) {
      return refuse(row, quoteAlways(fields[0]) + " is no line of the card list, which has " +
                             std::to_string(cards.size()) + (cards.size() == 1 ? " line" : " lines"));
    }
    const std::size_t card = number - 1;
    if (listedAt[card] != 0) {
      return refuse(row, "line " + std::to_string(number) + " of the card list is listed again (first on line " +
                             std::to_string(listedAt[card]) + ")");
    }
    listedAt[card] = row;
    const std::optional<std::string> asRead = unescape(fields[2]);
    const std::optional<std::string> given = unescape(fields[3]);
    if (!asRead || !given) return refuse(row, "a name holds a backslash that is no escape of the table");
    if (*asRead != cards[card].name) {
      return refuse(row, "the name as read, " + quoteAlways(*asRead) + ", is not the name on line " +
                             std::to_string(number) + " of the card list, " + quoteAlways(cards[card].name));
    }
    if (!given->empty()) newName[card] = *given;
  }
  if (!headerSeen) return refuse(1, "not the header of a table of --changes");

  std::unordered_set<std::string_view> known;
  if (references != nullptr) {
    known.reserve(references->size());
    for (std::size_t i = 0; i < references->size(); ++i) known.insert((*references)[i]);
  }
  for (std::size_t c = 0; c < cards.size(); ++c) {
    const CardView read = cards[c];
    if (listedAt[c] == 0) {
      out.repaired.appendRenamed(read, read.name);
      continue;
    }
    if (!newName[c]) continue;
    const std::string& name = *newName[c];
    out.repaired.appendRenamed(read, name);
    if (name != read.name) out.renamed.push_back(name);
    if (references != nullptr && known.count(name) == 0) {
      out.warnings.push_back("line " + std::to_string(listedAt[c]) + " of " + quoteName(tableName) + ": " +
                             quoteAlways(name) + " is not in reference.txt; it is applied as written");
    }
  }
  return out;
}

bool readReferencesForApply(const std::string& path, const RepairRules& rules, ReferenceListRead& into,
                            bool& present, RunStatus& status) {
  std::string bytes;
  const ReadOutcome read = readFileBytes(path, bytes);
  present = !(read.failure == ReadOutcome::Failure::open && read.err == ENOENT);
  if (!present) return true;
  into.append(std::move(bytes), rules);
  return reportRead(path, read, into.warnings, status);
}

std::optional<AppliedTable> applyForRun(const RunOptions& options, const CardList& cards,
                                        const ReferenceList* references, RunStatus& status) {
  AppliedTable applied = applyTable(options.applyBytes, *options.apply, cards, references);
  if (applied.refusal) {
    status.fail("cannot apply", quoteName(*options.apply), *applied.refusal);
    return std::nullopt;
  }
  for (const std::string& warning : applied.warnings) status.warn(warning);
  return applied;
}
