#ifndef TESTS_MODEL_PLAINMODEL_H
#define TESTS_MODEL_PLAINMODEL_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A plain, obviously correct model of what the programs compute, written
// straight from the rules and sharing no code with them. The fuzz targets
// and the large-input tests compare the real code with it. Nothing here is
// fast: the distance fills the whole table, the matching tries every
// reference in order.
namespace plainmodel {

// The five fields of a card line, in line order.
using Record = std::array<std::string, 5>;

// The fields of a card line: a maximal run of bytes other than "|" is a
// field, the line ends at its first NUL byte. Lines of six or more fields
// give their fifth field the bytes from its start to the end of the last
// field.
std::vector<std::string> fieldsOf(std::string_view line);
Record parseLine(std::string_view line);

// Five fields joined by "|", then `lineEnd`.
std::string writeLine(const Record& record, std::string_view lineEnd = "\n");

// The lines of a file: bytes up to each "\n"; a last line without "\n"
// still counts, a final "\n" adds no empty line.
std::vector<std::string> splitLines(std::string_view text);

// Levenshtein distance over bytes by the full-table algorithm: a table M of
// n + 1 rows of m + 1 cells (n, m the lengths of `zeile` and `spalte`), an
// initialisation pass over every cell (first row 0..m, first column 0..n,
// the rest 0), then a fill pass row by row; the result is M[n][m].
int fullTableDistance(std::string_view zeile, std::string_view spalte);

// d < n * 0.2675, in single (float) or double precision, each conversion
// and the product rounded to that precision.
bool passes(long long distance, std::size_t nameLength, bool singlePrecision);

// d < 2 * (n * 0.2675), the product rounded to the precision, then doubled
// in it: the bound of the nearest name suggested for a card.
bool suggested(long long distance, std::size_t nameLength, bool singlePrecision);

// The reference nearest to `name` among references[from..] whose distance
// is at most `bound`: the smallest distance, the first in list order among
// equals; {-1, -1} when there is none.
struct Nearest {
  long long reference = -1;
  long long distance = -1;
};
template <typename List>
Nearest nearest(std::string_view name, const List& references, long long bound, std::size_t from = 0) {
  Nearest best;
  for (std::size_t i = from; i < references.size(); ++i) {
    const long long d = fullTableDistance(name, references[i]);
    if (d <= bound && (best.reference < 0 || d < best.distance)) best = Nearest{static_cast<long long>(i), d};
  }
  return best;
}

// Index of the first reference that passes for `name`, or -1; `references`
// is a vector of strings or a ReferenceList.
template <typename List>
long long firstMatch(std::string_view name, const List& references, bool singlePrecision) {
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (passes(fullTableDistance(name, references[i]), name.size(), singlePrecision)) {
      return static_cast<long long>(i);
    }
  }
  return -1;
}

// What one program does with its two input files.
struct Program {
  std::string name;          // "cardrestore", ...
  std::string echoFile;      // "scrambledList.txt" or "cardOutput.txt"
  std::string repairPrefix;  // the console line of a repair; empty: none
  bool statistics;           // prints "scrambled cards: " and "repaired cards: "
  bool singlePrecision;
};
Program programNamed(std::string_view name);

struct Outcome {
  std::string repaired;  // "repairedCards.txt"
  std::string echo;      // the echo file
  std::string console;   // standard output
};
Outcome repair(std::string_view scrambled, std::string_view reference, const Program& program);

}  // namespace plainmodel

#endif
