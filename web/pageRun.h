#ifndef WEB_PAGERUN_H
#define WEB_PAGERUN_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One repair as the web page runs it: the two lists come as the bytes of the
// files the user gave, and every output comes back as the bytes that the
// console program writes for them, so that a download is that file.

// The choices of the page. The rules of cardrestore (single precision, the
// echo "scrambledList.txt") or of cardrestore-onepass (double precision,
// "cardOutput.txt"); and Linux line ends (only LF ends a line, LF written)
// or Windows ones (CR LF ends a line too, CR LF written).
struct PageRules {
  bool doublePrecision = false;
  bool windowsLineEnds = false;
};

struct PageOutputs {
  std::string repairedCards;  // "repairedCards.txt"
  std::string echo;           // "scrambledList.txt", or "cardOutput.txt" by the double-precision rules
  std::string changes;        // what --changes prints on standard output: "changes.tsv"
  // The warnings the program gives on standard error for a byte-order mark
  // or CR LF line ends, in its order, without "<program>: warning: ".
  std::vector<std::string> warnings;
  bool crLfKept = false;  // an input has CR LF line ends that the rules keep as data
  // The warning that the two lists look given the wrong way round
  // (cards/swappedLists.h), as the programs give it; empty: none.
  std::string swappedLists;
  std::size_t scrambledCards = 0;  // lines of the card list, empty ones included
  std::size_t repairedCount = 0;   // cards given a reference name, their own included
  std::size_t unmatchedCount = 0;  // cards that no reference name passes
};

// Repairs the cards of `cardListBytes` (the card list, named `cardListName`
// in the warnings) to the names of `referenceBytes` (named `referenceName`)
// by `rules`. `onProgress(done, total)` runs as the cards are looked up (see
// repairCards in matching/repairPass.h). Exhausted memory throws
// std::bad_alloc, as in the programs.
PageOutputs runForPage(std::string cardListBytes, std::string referenceBytes, const std::string& cardListName,
                       const std::string& referenceName, const PageRules& rules,
                       const std::function<void(std::size_t, std::size_t)>& onProgress = {});

#endif
