#include "web/pageRun.h"

#include <string_view>
#include <utility>

#include "cards/cardLine.h"
#include "cards/cardList.h"
#include "repair/cardRepair.h"
#include "repair/changeTable.h"

namespace {

template <typename Cards>
void appendCardList(std::string& out, const Cards& cards, std::string_view lineEnd) {
  for (std::size_t i = 0; i < cards.size(); ++i) appendCardLine(out, cards[i], lineEnd);
}

// `lines` as the console writes them: each '\n' and the end given as `lineEnd`.
void appendConsoleLines(std::string& out, std::string_view lines, std::string_view lineEnd) {
  for (const char c : lines) {
    if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  out += lineEnd;
}

}  // namespace

PageOutputs runForPage(std::string cardListBytes, std::string referenceBytes, const std::string& cardListName,
                       const std::string& referenceName, const PageRules& rules,
                       const std::function<void(std::size_t, std::size_t)>& onProgress) {
  RepairRules repairRules = rules.doublePrecision ? RepairRules(0.2675) : RepairRules(0.2675F);
  repairRules.crLfIsLineEnd = rules.windowsLineEnds;
  repairRules.report = RepairReport::changeTable;
  repairRules.cardListName = cardListName;
  repairRules.referenceName = referenceName;
  const std::string_view lineEnd = rules.windowsLineEnds ? "\r\n" : "\n";

  // The programs read the card list first, then the reference list.
  const CardListRead cards(std::move(cardListBytes), repairRules);
  const ReferenceListRead references(std::move(referenceBytes), repairRules);
  const RepairResults repair = repairCardLists(cards, references, repairRules, onProgress);

  PageOutputs out;
  out.warnings = cards.warnings;
  out.warnings.insert(out.warnings.end(), references.warnings.begin(), references.warnings.end());
  out.crLfKept = cards.crLfKept || references.crLfKept;
  out.scrambledCards = repair.counts.cards;
  out.repairedCount = repair.counts.repaired;
  out.unmatchedCount = repair.counts.unmatched;
  appendCardList(out.echo, cards.cards, lineEnd);
  appendCardList(out.repairedCards, repair.repaired, lineEnd);
  if (!repair.warnings.empty()) out.swappedLists = repair.warnings.front();
  printChangeTable(cards.cards, references.names, repair.changes,
                   [&](std::string_view lines) { appendConsoleLines(out.changes, lines, lineEnd); });
  return out;
}
