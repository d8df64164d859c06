#include "restore-plain/restoreCards.h"

#include <string>
#include <utility>

#include "matching/levenshtein.h"
#include "platform/platform.h"
#include "repair/changeTable.h"
#include "runner/appliedTable.h"
#include "runner/fileReport.h"
#include "runner/outputRule.h"

restoreCards::restoreCards(std::string cardListName, std::string referenceName)
    : L_TOLERANCE(0.2675F),
      printChanges(false),
      fileName(std::move(cardListName)),
      referenceFileName(std::move(referenceName)),
      status(plainRestoreProgram.name) {}

bool restoreCards::restore() { return restore(RunOptions{}); }

bool restoreCards::restore(const RunOptions& options) {
  printChanges = options.changes;
  InputsRead inputs;
  inputs.cardList = readScrambled();
  CardList appliedCards;  // with --apply: the repaired cards, from the table
  if (options.apply) {
    // The table in place of matching (runner/appliedTable.h).
    bool present = false;
    inputs.references = readReferencesForApply(referenceFileName, rules(), referenceList, present, status);
    std::optional<AppliedTable> applied =
        applyForRun(options, cardList.cards, present ? &referenceList.names : nullptr, status);
    if (!applied) return false;
    for (const std::string& name : applied->renamed) status.printLine("repaired card named: " + name);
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
  return status.ok();
}

// The repair pass gives the answer that calling this on every reference, in
// list order, with the test d < n * L_TOLERANCE, would give.
int restoreCards::computeLevenshteinDistance(std::string spalte, std::string zeile) const {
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
  cardList.append(std::move(bytes), rules());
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
  // distance of computeLevenshteinDistance(name, reference) (the name as
  // spalte), to the references in list order; see matching/firstMatch.h.
  static_assert(sizeof(float) == 4, "L_TOLERANCE is a 32-bit float");
  RepairResults repair = repairCardLists(cardList, referenceList, rules(), {}, std::move(repairedCards));
  repairedCards = std::move(repair.repaired);
  if (printChanges) {
    printChangeTable(cardList.cards, referenceList.names, repair.changes,
                     [this](std::string_view lines) { status.printLine(lines); });
  }
  for (const std::size_t name : repair.repairLines) {
    status.printLine(std::string("repaired card named: ").append(referenceList.names[name]));
  }
  for (const std::string& warning : repair.warnings) status.warn(warning);
}
