#include "restore-plain/restoreCards.h"

#include <string>
#include <utility>

#include "cards/swappedLists.h"
#include "matching/levenshtein.h"
#include "repair/fileReport.h"
#include "repair/outputRule.h"
#include "repair/repairAndReport.h"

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
  inputs.references = readReference();
  restoreIndividualCards();
  if (const auto warning = swappedListsWarning(cardList, referenceList, repairedCards.size(), fileName, referenceFileName)) {
    status.warn(*warning);
  }
  // A dry run opens no output at all.
  if (!options.dryRun && mayReplace(Output::repairedCards, inputs)) writeListToFile(repairedCards, "repairedCards.txt");
  if (!options.dryRun && mayReplace(Output::echo, inputs)) writeListToFile(cardList, "scrambledList.txt");
  return status.ok();
}

// The repair pass gives the answer that calling this on every reference, in
// list order, with the test d < n * L_TOLERANCE, would give.
int restoreCards::computeLevenshteinDistance(std::string spalte, std::string zeile) const {
  return levenshteinDistance(zeile, spalte);
}

bool restoreCards::readScrambled() { return reportRead(fileName, readCardList(fileName, cardList), status); }

bool restoreCards::readReference() {
  return reportRead(referenceFileName, readReferenceList(referenceFileName, referenceList), status);
}

void restoreCards::writeListToFile(const CardList& listToWrite, const std::string& destinationFileName) {
  reportWrite(destinationFileName, writeCardList(destinationFileName, listToWrite), status);
}

void restoreCards::restoreIndividualCards() {
  // Applies the single-precision test d < n * L_TOLERANCE, with d the
  // distance of computeLevenshteinDistance(name, reference) (the name as
  // spalte), to the references in list order; see matching/firstMatch.h.
  static_assert(sizeof(float) == 4, "L_TOLERANCE is a 32-bit float");
  if (printChanges) {
    repairWithChangeTable(status, cardList, referenceList, L_TOLERANCE, repairedCards);
    return;
  }
  repairWithRepairLines(cardList, referenceList, L_TOLERANCE, repairedCards,
                        [this](std::string_view str) { status.printLine(std::string("repaired card named: ").append(str)); });
}
