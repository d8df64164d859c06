#ifndef REPAIR_CARDREPAIR_H
#define REPAIR_CARDREPAIR_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cards/cardList.h"
#include "cards/referenceList.h"
#include "cards/repairedCards.h"
#include "matching/firstMatch.h"
#include "matching/tolerance.h"

// The repair of one card list, as every front end runs it: the three
// programs and the web page read the bytes of the two lists into
// CardListRead and ReferenceListRead (with the warnings about them), and
// repairCardLists gives back the repaired cards, what the run reports and
// its counts. None of it touches a file or the console; the callers do,
// between these steps, in the order their rules fix.

// What the console shows of a repair besides failures and warnings.
enum class RepairReport {
  nothing,      // only the repaired cards
  repairLines,  // a line per repaired card, its own name included (RepairResults::repairLines)
  changeTable   // the table of --changes (RepairResults::changes, repair/changeTable.h)
};

// The rules of one run.
struct RepairRules {
  // The program's tolerance factor, in its own precision (matching/tolerance.h).
  Tolerance tolerance;
  // Whether CR LF ends a line of either list, as LF alone does (cards/lines.h).
  bool crLfIsLineEnd = false;
  RepairReport report = RepairReport::nothing;
  // The form of the finder's window test, which never changes an answer
  // (FirstMatchFinder::Choices): the fastest one here, unless a caller
  // wants another checked against it.
  speedups::WindowForm windowForm = speedups::fastestWindowForm();
  // The names the warnings about the inputs give the two lists.
  std::string cardListName = "scrambled.txt";
  std::string referenceName = "reference.txt";

  explicit RepairRules(Tolerance factor) : tolerance(factor) {}
};

// The two lists as read, each the bytes of its file taken over whole and cut
// into lines by the rule of cards/lines.h: these are the one reader of each
// list format. `rules` gives the line ends and the names of the warnings.

// The card list: one card per line (cards/cardLine.h), empty lines included.
struct CardListRead {
  CardListRead() = default;
  CardListRead(std::string bytes, const RepairRules& rules) { append(std::move(bytes), rules); }

  // Appends one card per line of `bytes` and returns the number of lines;
  // `warnings` and `crLfKept` are then those of `bytes`.
  std::size_t append(std::string bytes, const RepairRules& rules);

  CardList cards;
  std::size_t lines = 0;              // every line read, empty ones included: one card each
  std::vector<std::string> warnings;  // the marks of a Windows editor, without "<program>: warning: "
  bool crLfKept = false;              // CR LF line ends that the rules keep as data
};

// The reference list: one name per line, empty lines and duplicates
// included.
struct ReferenceListRead {
  ReferenceListRead() = default;
  ReferenceListRead(std::string bytes, const RepairRules& rules) { append(std::move(bytes), rules); }

  // Appends one name per line of `bytes`; `warnings` and `crLfKept` are
  // then those of `bytes`.
  void append(std::string bytes, const RepairRules& rules);

  ReferenceList names;
  std::vector<std::string> warnings;
  bool crLfKept = false;
};

// A card the repair changed or could not repair: one row of the table of
// --changes. A card repaired to its own name is not one.
struct CardChange {
  static constexpr std::size_t unmatched = static_cast<std::size_t>(-1);

  std::size_t card = 0;               // its index in the card list: its line, counted from 0
  std::size_t reference = unmatched;  // the index of its new name in the reference list
  std::int64_t distance = -1;         // from the name as read to the new name; -1 when unmatched
  std::int64_t largestPassing = -1;   // the largest distance the name's length allows; -1 for an empty name
  // The suggestion (matching/nearestName.h): for an unmatched card the
  // reference nearest to its name within twice its tolerance
  // (suggestionBound), for a repaired one the nearest if strictly nearer
  // than its new name; `unmatched` and -1 when there is none.
  std::size_t nearest = unmatched;
  std::int64_t nearestDistance = -1;
};

struct RepairCounts {
  std::size_t cards = 0;      // lines of the card list
  std::size_t repaired = 0;   // cards given a reference name, their own included
  std::size_t unmatched = 0;  // cards no reference name passes
};

// What one repair gives; the indices are into the two lists it was given.
struct RepairResults {
  RepairedCards repaired;  // the repaired cards, in list order, into the two lists given
  // By RepairReport::repairLines: the index in the reference list of the
  // new name of each repaired card, in list order.
  std::vector<std::size_t> repairLines;
  // By RepairReport::changeTable: the rows of the table, in list order.
  std::vector<CardChange> changes;
  RepairCounts counts;
  // The warnings that only the repair can give, without "<program>:
  // warning: ": that the two lists look given the wrong way round
  // (cards/swappedLists.h).
  std::vector<std::string> warnings;
};

// `onProgress(done, total)` runs as the cards are looked up: after every
// 4,096 cards and at the end (matching/repairPass.h).
using RepairProgress = std::function<void(std::size_t done, std::size_t total)>;

// The repair: every card of `cardList`, in list order, renamed to the first
// name of `references`, in list order, that passes the tolerance test of
// `rules` (matching/firstMatch.h), the other fields as read; a card that no
// name passes is left out of the repaired cards, which are appended to
// `repaired` (the cards of an earlier repair of the same two lists, or
// none). Exhausted memory
// throws std::bad_alloc.
RepairResults repairCardLists(const CardListRead& cardList, const ReferenceListRead& references,
                              const RepairRules& rules, const RepairProgress& onProgress = {},
                              RepairedCards repaired = {});

#endif
