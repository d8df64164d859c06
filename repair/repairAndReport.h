#ifndef REPAIR_REPAIRANDREPORT_H
#define REPAIR_REPAIRANDREPORT_H

#include <functional>
#include <string_view>

#include "cards/Cards.h"
#include "cards/cardList.h"
#include "cards/referenceList.h"
#include "matching/tolerance.h"
#include "report/runStatus.h"

// The repair pass of the drivers (repairCards in matching/repairPass.h)
// with the console output that a run asks for. Both append the repaired
// cards to `repaired` in list order, each renamed to the first reference
// name that passes.

// Without --changes: `onRepair(newName)` runs for each repaired card, a
// card repaired to its own name included, before the card is appended;
// the program prints its repair line there.
void repairWithRepairLines(const CardList& cards, const ReferenceList& references, Tolerance tolerance,
                           CardList& repaired, const std::function<void(std::string_view newName)>& onRepair);

// With --changes: the table of changes (report/changeTable.h) in place of
// the repair lines, printed through `status`.
void repairWithChangeTable(RunStatus& status, const CardList& cards, const ReferenceList& references,
                           Tolerance tolerance, CardList& repaired);

#endif
