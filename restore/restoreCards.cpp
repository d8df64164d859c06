// The ".txt" precondition of the constructor is part of the delivered
// program, so the assertion stays active even where the build defines NDEBUG.
#undef NDEBUG
#include "restore/restoreCards.h"

#include <cassert>
#include <string>
#include <utility>

#include "cards/helpMethods.h"
#include "cards/swappedLists.h"
#include "matching/levenshtein.h"
#include "repair/fileReport.h"
#include "repair/outputRule.h"
#include "repair/repairAndReport.h"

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
  inputs.references = readReference();
  restoreIndividualCards();
  if (const auto warning = swappedListsWarning(cardList, referenceList, repairedCards.size(), fileName, referenceFileName)) {
    status.warn(*warning);
  }
  // A dry run opens no output at all.
  if (!options.dryRun && mayReplace(Output::repairedCards, inputs)) writeListToFile(repairedCards, "repairedCards.txt");
  if (!options.dryRun && mayReplace(Output::echo, inputs)) writeListToFile(cardList, "scrambledList.txt");
  if (!printChanges) printRepairStats();
  return status.ok();
}

// The repair pass gives the answer that calling this on every reference, in
// list order, with the test d < n * L_TOLERANCE, would give.
int restoreCards::computeLevenshteinDistance(std::string zeile, std::string spalte) const {
  return levenshteinDistance(zeile, spalte);
}

bool restoreCards::readScrambled() {
  const std::size_t before = cardList.size();
  const ReadOutcome read = readCardList(fileName, cardList);
  totalCardsAmount += static_cast<int>(cardList.size() - before);
  return reportRead(fileName, read, status);
}

bool restoreCards::readReference() {
  return reportRead(referenceFileName, readReferenceList(referenceFileName, referenceList), status);
}

void restoreCards::writeListToFile(const CardList& listToWrite, const std::string& destinationFileName) {
  reportWrite(destinationFileName, writeCardList(destinationFileName, listToWrite), status);
}

void restoreCards::restoreIndividualCards() {
  // Applies the single-precision test d < n * L_TOLERANCE, with d the
  // distance of computeLevenshteinDistance(name, reference), to the
  // references in list order; see matching/firstMatch.h.
  static_assert(sizeof(float) == 4, "L_TOLERANCE is a 32-bit float");
  if (printChanges) {
    repairWithChangeTable(status, cardList, referenceList, L_TOLERANCE, repairedCards);
    return;
  }
  repairWithRepairLines(cardList, referenceList, L_TOLERANCE, repairedCards, [this](std::string_view str) {
    status.printLine(std::string("Repaired card: ").append(str));
    ++repairedCardsAmount;
  });
}

void restoreCards::printRepairStats() {
  status.printLine("scrambled cards: " + std::to_string(totalCardsAmount));
  status.printLine("repaired cards: " + std::to_string(repairedCardsAmount));
}
