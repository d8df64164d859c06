#include "matching/levenshtein.h"

#include <algorithm>
#include <vector>

int levenshteinDistance(std::string_view zeile, std::string_view spalte) {
  // Classic row-by-row dynamic programme keeping one row of the table.
  if (zeile.size() < spalte.size()) std::swap(zeile, spalte);
  std::vector<int> row(spalte.size() + 1);
  for (std::size_t s = 0; s <= spalte.size(); ++s) row[s] = static_cast<int>(s);
  for (std::size_t z = 1; z <= zeile.size(); ++z) {
    int diagonal = row[0];
    row[0] = static_cast<int>(z);
    for (std::size_t s = 1; s <= spalte.size(); ++s) {
      const int above = row[s];
      const int c = zeile[z - 1] == spalte[s - 1] ? 0 : 1;
      row[s] = std::min(diagonal + c, std::min(row[s - 1] + 1, above + 1));
      diagonal = above;
    }
  }
  return row[spalte.size()];
}
