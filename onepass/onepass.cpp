#include "onepass/onepass.h"

#include <string>

#include "listfiles/listFiles.h"
#include "matching/levenshtein.h"
#include "platform/platform.h"
#include "repair/cardRepair.h"
#include "repair/changeTable.h"
#include "report/runStatus.h"
#include "report/quoting.h"
#include "runner/appliedTable.h"
#include "runner/fileReport.h"
#include "runner/outputRule.h"

namespace {

// The tolerance factor of this program, held and multiplied in double
// precision: a name of n bytes accepts a distance d when d < n * tolerance.
// The repair pass is given this value and multiplies with it.
constexpr double tolerance = 0.2675;

}  // namespace

// The repair pass gives the answer that calling this on every reference, in
// list order, with the test d < n * tolerance, would give.
int get_l_distance(std::string zeile, std::string spalte) { return levenshteinDistance(zeile, spalte); }

namespace {

// --apply: the table in place of steps 5 and 6 (runner/appliedTable.h),
// checked against the card list before anything is written; then the same
// outputs in the same order, and nothing on the console.
int applyOnePass(const RunOptions& options, const CardListRead& cardList, InputsRead& inputs, const RepairRules& rules,
                 RunStatus& status) {
  const AppliedTable checked = applyTable(options.applyBytes, *options.apply, cardList.cards, nullptr);
  if (checked.refusal) {
    status.fail("cannot apply", quoteName(*options.apply), *checked.refusal);
    return status.exitStatus();
  }
  if (!options.dryRun && mayReplace(Output::echo, inputs))
    reportWrite("cardOutput.txt", writeCardList("cardOutput.txt", cardList.cards), status);
  bool present = false;
  ReferenceListRead referenceNames;
  inputs.references = readReferencesForApply("reference.txt", rules, referenceNames, present, status);
  const std::optional<AppliedTable> applied =
      applyForRun(options, cardList.cards, present ? &referenceNames.names : nullptr, status);
  if (!options.dryRun && mayReplace(Output::repairedCards, inputs)) {
    reportWrite("repairedCards.txt", writeCardList("repairedCards.txt", applied->repaired), status);
  }
  return status.exitStatus();
}

}  // namespace

int runOnePass(const RunOptions& options) {
  RunStatus status(onePassProgram.name);
  InputsRead inputs;
  RepairRules rules(tolerance);
  rules.crLfIsLineEnd = platform::readsCrLfAsLineEnd();
  rules.report = options.changes ? RepairReport::changeTable : RepairReport::nothing;

  // 1-3. Read "scrambled.txt" into the card list; one card per line.
  std::string bytes;
  ReadOutcome read = readFileBytes("scrambled.txt", bytes);
  const CardListRead cardList(std::move(bytes), rules);
  inputs.cardList = reportRead("scrambled.txt", read, cardList.warnings, status);
  if (options.apply) return applyOnePass(options, cardList, inputs, rules, status);

  // 4. Echo the card list as read to "cardOutput.txt", before the reference
  // file is even opened. A dry run opens no output, here or in step 7.
  if (!options.dryRun && mayReplace(Output::echo, inputs))
    reportWrite("cardOutput.txt", writeCardList("cardOutput.txt", cardList.cards), status);

  // 5. Read "reference.txt", one name per line, empty lines included.
  read = readFileBytes("reference.txt", bytes);
  const ReferenceListRead referenceNames(std::move(bytes), rules);
  inputs.references = reportRead("reference.txt", read, referenceNames.warnings, status);

  // 6. Repair each card to the first reference name that passes the test
  // d < n * tolerance on get_l_distance(name, reference), in double
  // precision; the finder tries the names in list order. Only --changes
  // prints anything here, besides the warning that the lists look swapped.
  const RepairResults repair = repairCardLists(cardList, referenceNames, rules);
  if (options.changes) {
    printChangeTable(cardList.cards, referenceNames.names, repair.changes,
                     [&status](std::string_view lines) { status.printLine(lines); });
  }
  for (const std::string& warning : repair.warnings) status.warn(warning);

  // 7. Write the repaired cards to "repairedCards.txt".
  if (!options.dryRun && mayReplace(Output::repairedCards, inputs)) {
    reportWrite("repairedCards.txt", writeCardList("repairedCards.txt", repair.repaired), status);
  }

  // 8. Exit status 0, or 1 after any failure.
  return status.exitStatus();
}
