#ifndef TESTS_SUPPORT_FULLTABLE_H
#define TESTS_SUPPORT_FULLTABLE_H

// Plain, obviously correct versions of the matching rules, for tests that
// check the fast ones against them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "matching/tolerance.h"

// The edit distance with the whole (n+1) x (m+1) table, filled row by row.
inline int fullTableDistance(const std::string& zeile, const std::string& spalte) {
  const std::size_t n = zeile.size();
  const std::size_t m = spalte.size();
  std::vector<int> table((n + 1) * (m + 1), 0);
  auto M = [&](std::size_t r, std::size_t s) -> int& { return table[r * (m + 1) + s]; };
  for (std::size_t r = 0; r <= n; ++r) M(r, 0) = static_cast<int>(r);
  for (std::size_t s = 0; s <= m; ++s) M(0, s) = static_cast<int>(s);
  for (std::size_t r = 1; r <= n; ++r) {
    for (std::size_t s = 1; s <= m; ++s) {
      const int c = static_cast<unsigned char>(zeile[r - 1]) == static_cast<unsigned char>(spalte[s - 1]) ? 0 : 1;
      M(r, s) = std::min(M(r - 1, s - 1) + c, std::min(M(r, s - 1) + 1, M(r - 1, s) + 1));
    }
  }
  return M(n, m);
}

// The first reference, in list order, whose full-table distance to `name`
// passes the literal tolerance test; references.size() when none does.
inline std::size_t fullTableFirstMatch(const std::string& name, const std::vector<std::string>& references,
                                       Precision precision) {
  for (std::size_t i = 0; i < references.size(); ++i)
    if (passesTolerance(fullTableDistance(name, references[i]), name.size(), precision)) return i;
  return references.size();
}

#endif
