#include "repair/cardRepair.h"

#include <string_view>
#include <utility>

#include "cards/swappedLists.h"
#include "cards/windowsMarks.h"
#include "matching/levenshtein.h"
#include "matching/repairPass.h"

namespace {

// The warnings about the list `bytes`, named `name`; true when it has CR LF
// line ends that the rules keep.
bool warnAbout(std::string_view bytes, const std::string& name, const RepairRules& rules,
               std::vector<std::string>& warnings) {
  const WindowsMarks marks = findWindowsMarks(bytes, rules.crLfIsLineEnd);
  warnings = windowsMarkWarnings(name, marks);
  return marks.crLfLineEnds;
}

}  // namespace

std::size_t CardListRead::append(std::string bytes, const RepairRules& rules) {
  crLfKept = warnAbout(bytes, rules.cardListName, rules, warnings);
  const std::size_t added = cards.appendLines(std::move(bytes), rules.crLfIsLineEnd);
  lines += added;
  return added;
}

void ReferenceListRead::append(std::string bytes, const RepairRules& rules) {
  crLfKept = warnAbout(bytes, rules.referenceName, rules, warnings);
  names.appendLines(std::move(bytes), rules.crLfIsLineEnd);
}

RepairResults repairCardLists(const CardListRead& cardList, const ReferenceListRead& references,
                              const RepairRules& rules, const RepairProgress& onProgress, CardList repaired) {
  RepairResults out;
  out.repaired = std::move(repaired);
  out.counts.cards = cardList.lines;
  const CardList& cards = cardList.cards;
  const ReferenceList& names = references.names;
  const auto onCard = [&](std::size_t index, const CardView& read, std::size_t match) {
    const bool found = match != FirstMatchFinder::none;
    ++(found ? out.counts.repaired : out.counts.unmatched);
    if (rules.report == RepairReport::repairLines && found) out.repairLines.push_back(match);
    if (rules.report != RepairReport::changeTable || (found && names[match] == read.name)) return;
    CardChange change;
    change.card = index;
    change.largestPassing = rules.tolerance.largestPassing(read.name.size());
    if (found) {
      change.reference = match;
      // Only listed cards are measured again, and a passing distance is
      // below a quarter of the name's length.
      change.distance = levenshteinDistance(read.name, names[match]);
    }
    out.changes.push_back(change);
  };
  repairCards(cards, names, rules.tolerance, out.repaired, onCard, [&](std::size_t done) {
    if (onProgress) onProgress(done, cards.size());
  });
  if (auto warning = swappedListsWarning(cards, names, out.repaired.size(), rules.cardListName, rules.referenceName)) {
    out.warnings.push_back(std::move(*warning));
  }
  return out;
}
