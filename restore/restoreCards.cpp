// The ".txt" precondition of the constructor is part of the delivered
// program, so the assertion stays active even where the build defines NDEBUG.
#undef NDEBUG
#include "restore/restoreCards.h"

#include <cassert>
#include <string>
#include <utility>

#include "cards/helpMethods.h"
#include "matching/levenshtein.h"
#include "platform/platform.h"
#include "repair/changeTable.h"
#include "runner/appliedTable.h"
#include "runner/fileReport.h"
#include "runner/outputRule.h"

restoreCards::restoreCards(std::string cardListName, std::string referenceName)
    : L_TOLERANCE(0.2675F),
      totalCardsAmount(0),
      repairedCardsAmount(0),
      printChanges(false),
      fileName(std::move(cardListName)),
      referenceFileName(std::move(referenceName)),
      status(restoreProgram.name) {
  // The constructor opens no file, so failing here leaves every file as it was.
  assert(endsWith(fileName, ".txt"));
}

bool restoreCards::restore() { return restore(RunOptions{}); }

bool restoreCards::restore(const RunOptions& options) {
  printChanges = options.changes;
  InputsRead inputs;
  inputs.cardList = readScrambled();
  CardList appliedCards;  // with --apply: the repaired cards, from the table
  if (options.apply) {
    // The table in place of matching: its new names, the usual repair line
    // for each card whose name changes, the same outputs and statistics.
    bool present = false;
    inputs.references = readReferencesForApply(referenceFileName, rules(), referenceList, present, status);
    std::optional<AppliedTable> applied =
        applyForRun(options, cardList.cards, present ? &referenceList.names : nullptr, status);
    if (!applied) return false;
    for (const std::string& name : applied->renamed) {
      status.printLine("Repaired card: " + name);
      ++repairedCardsAmount;
    }
    appliedCards = std::move(applied->repaired);
  } else {
    inputs.references = readReference();
    restoreIndividualCards();
  }
  // A dry run opens no output at all.
  if (!options.dryRun && mayReplace(Output::repairedCards, inputs)) {
    if (options.apply)
      writeListToFile(appliedCards, "repairedCards.txt");
    else
      writeListToFile(repairedCards, "repairedCards.txt");
  }
  if (!options.dryRun && mayReplace(Output::echo, inputs)) writeListToFile(cardList.cards, "scrambledList.txt");
  if (!printChanges) printRepairStats();
  return status.ok();
}

// The repair pass gives the answer that calling this on every reference, in
// list order, with the test d < n * L_TOLERANCE, would give.
int restoreCards::computeLevenshteinDistance(std::string zeile, std::string spalte) const {
  return levenshteinDistance(zeile, spalte);
}

RepairRules restoreCards::rules() const {
  RepairRules rules(L_TOLERANCE);
  rules.crLfIsLineEnd = platform::readsCrLfAsLineEnd();
  rules.report = printChanges ? RepairReport::changeTable : RepairReport::repairLines;
  rules.cardListName = fileName;
  rules.referenceName = referenceFileName;
  return rules;
}

bool restoreCards::readScrambled() {
  std::string bytes;
  const ReadOutcome read = readFileBytes(fileName, bytes);
  const std::size_t lines = cardList.append(std::move(bytes), rules());
  totalCardsAmount += static_cast<int>(lines);
  return reportRead(fileName, read, cardList.warnings, status);
}

bool restoreCards::readReference() {
  std::string bytes;
  const ReadOutcome read = readFileBytes(referenceFileName, bytes);
  referenceList.append(std::move(bytes), rules());
  return reportRead(referenceFileName, read, referenceList.warnings, status);
}

void restoreCards::writeListToFile(const CardList& listToWrite, const std::string& destinationFileName) {
  reportWrite(destinationFileName, writeCardList(destinationFileName, listToWrite), status);
}

void restoreCards::writeListToFile(const RepairedCards& listToWrite, const std::string& destinationFileName) {
  reportWrite(destinationFileName, writeCardList(destinationFileName, listToWrite), status);
}

void restoreCards::restoreIndividualCards() {
  // Applies the single-precision test d < n * L_TOLERANCE, with d the
  // distance of computeLevenshteinDistance(name, reference), to the
  // references in list order; see matching/firstMatch.h.
  static_assert(sizeof(float) == 4, "L_TOLERANCE is a 32-bit float");
  RepairResults repair = repairCardLists(cardList, referenceList, rules(), {}, std::move(repairedCards));
  repairedCards = std::move(repair.repaired);
  if (printChanges) {
    printChangeTable(cardList.cards, referenceList.names, repair.changes,
                     [this](std::string_view lines) { status.printLine(lines); });
  }
  for (const std::size_t name : repair.repairLines) {
    status.printLine(std::string("Repaired card: ").append(referenceList.names[name]));
    ++repairedCardsAmount;
  }
  for (const std::string& warning : repair.warnings) status.warn(warning);
}

void restoreCards::printRepairStats() {
  status.printLine("scrambled cards: " + std::to_string(totalCardsAmount));
  status.printLine("repaired cards: " + std::to_string(repairedCardsAmount));
}
