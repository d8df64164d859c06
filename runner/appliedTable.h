#ifndef RUNNER_APPLIEDTABLE_H
#define RUNNER_APPLIEDTABLE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cardList.h"
#include "cards/referenceList.h"
#include "repair/cardRepair.h"
#include "report/runStatus.h"
#include "runner/commandLine.h"

// A table of --changes, edited or not, applied to the card list it was made
// from (--apply TABLE). Each card listed with a non-empty `new name` gets
// that name; a card listed with an empty one (an unmatched card left as it
// was) is left out of the repaired cards, as the run left it out; every
// card not listed (a row deleted, or a card repaired to its own name) is
// kept with its name as read. So the unedited table gives the repaired
// cards of the run that printed it.
//
// The table is read as --changes writes it and as a spreadsheet or
// Python's csv module (dialect excel-tab) saves it again: tab-separated
// fields, a field that begins with '"' quoted CSV-style ('""' for a quote
// inside), lines ending in LF or CR LF, a UTF-8 byte-order mark before the
// header, empty lines ignored. The names are unescaped (\t, \r, \\, \" and
// \xHH). The header must be the table's (the eight columns, or the six of
// tables written before the suggestions); a row needs at least its first
// four fields, and only `line`, `name as read` and `new name` are read.
struct AppliedTable {
  CardList repaired;  // in card-list order
  // The new name of each card whose name changes, in card-list order: the
  // repair lines of the run.
  std::vector<std::string> renamed;
  // "line N of TABLE: 'name' is not in reference.txt; ...", one per row
  // whose new name the reference list (when given) does not hold.
  std::vector<std::string> warnings;
  // Set when the table does not fit the card list: "line N: <why>", and
  // nothing else is set.
  std::optional<std::string> refusal;
};

// `tableName` names the table in the warnings; `references` is the
// reference list to check new names against, or nullptr when there is
// none.
AppliedTable applyTable(std::string_view table, std::string_view tableName, const CardList& cards,
                        const ReferenceList* references);

// What the drivers do with --apply, between reading the lists and writing:

// Reads the reference list `path` for the check of the new names, as a run
// reads it (its failures and warnings reported on `status`), except that a
// file that is not there is no failure: `present` is then false and there
// is nothing to check against. True when nothing failed.
bool readReferencesForApply(const std::string& path, const RepairRules& rules, ReferenceListRead& into,
                            bool& present, RunStatus& status);

// The table of `options` applied to `cards`: a table that does not fit is
// reported on `status` as "cannot apply <TABLE>: line N: <why>" and gives
// nothing (the driver then writes nothing); otherwise the warnings are
// reported and the result returned.
std::optional<AppliedTable> applyForRun(const RunOptions& options, const CardList& cards,
                                        const ReferenceList* references, RunStatus& status);

#endif
