#ifndef RESTORE_PLAIN_RESTORECARDS_H
#define RESTORE_PLAIN_RESTORECARDS_H

#include <string>

#include "listfiles/listFiles.h"
#include "repair/cardRepair.h"
#include "report/runStatus.h"
#include "restore-plain/plainProgram.h"
#include "runner/commandLine.h"

// The repair driver of cardrestore-plain. It runs the same repair as the
// driver of cardrestore: read both files, repair every card to the first
// reference name that passes the tolerance test, write "repairedCards.txt"
// and the echo "scrambledList.txt". It keeps no statistics, accepts any file
// names, and prints only one line per repaired card, "repaired card named: "
// and the new name (or, asked for, the table of changes in their place).
class restoreCards {
 public:
  restoreCards(std::string cardListName, std::string referenceName);

  // Runs the whole repair. Failures to read or write a file, or to write to
  // standard output, are reported on standard error as they happen and do
  // not stop the run; the result is true when there was none.
  bool restore();
  // The same run, with the console output that `options` asks for (the
  // table of --changes; the directory is not this driver's business).
  bool restore(const RunOptions& options);

 private:
  // The card's name comes as spalte, the reference name as zeile.
  int computeLevenshteinDistance(std::string spalte, std::string zeile) const;
  // The rules of the repair (repair/cardRepair.h).
  RepairRules rules() const;
  // Each reading returns whether its file was read completely.
  bool readScrambled();
  bool readReference();
  void writeListToFile(const CardList& listToWrite, const std::string& destinationFileName);
  void writeListToFile(const RepairedCards& listToWrite, const std::string& destinationFileName);
  void restoreIndividualCards();

  // The tolerance factor: a card name of n bytes takes a reference name at
  // distance d when d < n * L_TOLERANCE, in single precision; the repair
  // pass is given this value and multiplies with it.
  const float L_TOLERANCE;
  bool printChanges;
  std::string fileName;
  std::string referenceFileName;
  CardListRead cardList;
  ReferenceListRead referenceList;
  RepairedCards repairedCards;
  RunStatus status;
};

#endif
