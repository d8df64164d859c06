// The repair pass exactly as the original algorithm states it: for every
// card the references in order, for every pair a full table of (n+1) x (m+1)
// int cells built anew (initialisation pass, then fill pass to the last
// cell), the single-precision test, the first passing reference taken. No
// length filter, no index, no memory of earlier cards.
//
//   cardbench-literal [PREFIX]
//
// Only the first PREFIX cards (all by default) are matched; their repair
// lines go to standard output, flushed, and standard error gets
// "cards=N prefix=P match_seconds=S", from which the time for all N cards is
// estimated by scaling S by N / P.

#include "benchFiles.h"

namespace {

int computeLevenshteinDistance(std::string zeile, std::string spalte) {
  std::vector<std::vector<int>> M(zeile.size() + 1, std::vector<int>(spalte.size() + 1));
  for (int ZEILE = 0; ZEILE < static_cast<int>(zeile.size() + 1); ++ZEILE) {
    for (int SPALTE = 0; SPALTE < static_cast<int>(spalte.size() + 1); ++SPALTE) {
      M[ZEILE][SPALTE] = 0;
      if (ZEILE == 0) M[ZEILE][SPALTE] = SPALTE;
      if (SPALTE == 0) M[ZEILE][SPALTE] = ZEILE;
    }
  }
  for (int ZEILE = 1; ZEILE < static_cast<int>(zeile.size() + 1); ++ZEILE) {
    for (int SPALTE = 1; SPALTE < static_cast<int>(spalte.size() + 1); ++SPALTE) {
      const int c = zeile[ZEILE - 1] == spalte[SPALTE - 1] ? 0 : 1;
      const int rep = M[ZEILE - 1][SPALTE - 1] + c;
      const int ins = M[ZEILE][SPALTE - 1] + 1;
      const int del = M[ZEILE - 1][SPALTE] + 1;
      M[ZEILE][SPALTE] = std::min(rep, std::min(ins, del));
    }
  }
  return M[zeile.size()][spalte.size()];
}

}  // namespace

int main(int argc, char** argv) {
  const PrefixRun run = readPrefixRun(argc, argv);
  const std::string referenceText = readWhole("reference.txt");
  std::vector<std::string> referenceList;
  for (const std::string_view line : splitLines(referenceText)) referenceList.emplace_back(line);

  const volatile float L_TOLERANCE = 0.2675F;
  const auto start = std::chrono::steady_clock::now();
  std::string repaired;
  for (std::size_t c = 0; c < run.prefix; ++c) {
    const std::string name(run.cards[c].field[0]);
    for (const std::string& str : referenceList) {
      const int l_dist = computeLevenshteinDistance(name, str);
      const volatile float product = static_cast<float>(name.size()) * L_TOLERANCE;
      if (static_cast<float>(l_dist) < product) {
        std::cout << "Repaired card: " << str << std::endl;
        const std::string_view newName = str;
        appendCard(run.cards[c], repaired, &newName);
        break;
      }
    }
  }
  finishPrefixRun(run, repaired, start);
  return 0;
}
