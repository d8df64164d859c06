#include "repair/cardRepair.h"

#include <string_view>
#include <utility>
#include <vector>

#include "cards/swappedLists.h"
#include "cards/windowsMarks.h"
#include "matching/levenshtein.h"
#include "matching/nameTable.h"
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
                              const RepairRules& rules, const RepairProgress& onProgress, RepairedCards repaired) {
  RepairResults out;
  out.repaired = std::move(repaired);
  out.repaired.useLists(cardList.cards, references.names);
  out.counts.cards = cardList.lines;
  const CardList& cards = cardList.cards;
  const ReferenceList& names = references.names;
  FirstMatchFinder::Preparation preparation = FirstMatchFinder::preparationFor(cards.size(), names.size());
  // The suggestions need the whole index: placing part of it first is lost work.
  if (rules.report == RepairReport::changeTable && preparation == FirstMatchFinder::Preparation::fullPlaced)
    preparation = FirstMatchFinder::Preparation::full;
  FirstMatchFinder finder(
      names, rules.tolerance, cards, [](const CardView& card) { return card.name; },
      FirstMatchFinder::Choices{preparation, rules.windowForm});
  // The suggestion of a name depends on the name alone (its bound and where
  // the search starts follow from its first passing reference).
  // Each distinct name's suggestion, found by the name through an open
  // table (a name too long for it is searched each time).
  NameTable suggested;
  std::vector<NearestName> suggestions;
  const auto suggest = [&](CardChange& change, std::string_view name) {
    const std::uint64_t hash = NameTable::hashOf(name);
    const std::uint32_t* known = suggested.find(name, hash);
    NearestName nearest;
    if (known != nullptr) {
      nearest = suggestions[*known];
    } else {
      const bool found = change.reference != CardChange::unmatched;
      nearest = found ? finder.nearest(name, change.distance - 1, change.reference + 1)
                      : finder.nearest(name, suggestionBound(rules.tolerance, name.size()), 0);
      if (NameTable::fits(name, suggestions.size())) {
        suggested.insert(name, hash, suggestions.size());
        suggestions.push_back(nearest);
      }
    }
    if (nearest.reference == NearestName::none) return;
    change.nearest = nearest.reference;
    change.nearestDistance = static_cast<std::int64_t>(nearest.distance);
  };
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
    suggest(change, read.name);
    out.changes.push_back(change);
  };
  repairCards(finder, cards, names, out.repaired, onCard, [&](std::size_t done) {
    if (onProgress) onProgress(done, cards.size());
  });
  if (auto warning = swappedListsWarning(cards, names, out.repaired.size(), rules.cardListName, rules.referenceName)) {
    out.warnings.push_back(std::move(*warning));
  }
  return out;
}
