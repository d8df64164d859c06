#include "web/pageRun.h"

#include <string_view>
#include <utility>

#include "cards/cardLine.h"
#include "cards/cardList.h"
#include "cards/lines.h"
#include "cards/swappedLists.h"
#include "listfiles/windowsMarks.h"
#include "matching/repairPass.h"
#include "report/changeTable.h"

namespace {

void appendCardList(std::string& out, const CardList& cards, std::string_view lineEnd) {
  for (const CardView card : cards) appendCardLine(out, card, lineEnd);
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

PageOutputs runForPage(std::string cardListBytes, const std::string& referenceBytes, const std::string& cardListName,
                       const std::string& referenceName, const PageRules& rules,
                       const std::function<void(std::size_t, std::size_t)>& onProgress) {
  PageOutputs out;
  const bool crLfIsLineEnd = rules.windowsLineEnds;
  const std::string_view lineEnd = rules.windowsLineEnds ? "\r\n" : "\n";
  // The programs read the card list first, then the reference list.
  for (const auto& [name, bytes] : {std::pair<const std::string&, const std::string&>{cardListName, cardListBytes},
                                    std::pair<const std::string&, const std::string&>{referenceName, referenceBytes}}) {
    const WindowsMarks marks = findWindowsMarks(bytes, crLfIsLineEnd);
    out.crLfKept = out.crLfKept || marks.crLfLineEnds;
    for (std::string& warning : windowsMarkWarnings(name, marks)) {
      out.warnings.push_back(std::move(warning));
    }
  }

  CardList cards;
  out.scrambledCards = cards.appendLines(std::move(cardListBytes), crLfIsLineEnd);
  appendCardList(out.echo, cards, lineEnd);
  ReferenceList references;
  forEachLine(referenceBytes, crLfIsLineEnd, [&](std::string_view line) { references.push_back(line); });

  const Tolerance tolerance = rules.doublePrecision ? Tolerance(0.2675) : Tolerance(0.2675F);
  ChangeTable table([&](std::string_view lines) { appendConsoleLines(out.changes, lines, lineEnd); }, tolerance);
  CardList repaired;
  repairCards(
      cards, references, tolerance, repaired,
      [&](std::size_t index, const CardView& read, const std::string_view* newName) {
        ++(newName != nullptr ? out.repairedCount : out.unmatchedCount);
        table(index, read, newName);
      },
      [&](std::size_t done) {
        if (onProgress) onProgress(done, cards.size());
      });
  table.finish();
  if (const auto warning = swappedListsWarning(cards, references, out.repairedCount, cardListName, referenceName)) {
    out.swappedLists = *warning;
  }
  appendCardList(out.repairedCards, repaired, lineEnd);
  return out;
}
