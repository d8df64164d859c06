#ifndef REPAIR_REPAIRANDREPORT_H
#define REPAIR_REPAIRANDREPORT_H

#include <cstddef>
#include <string>

#include "cards/Cards.h"
#include "cards/cardList.h"
#include "matching/repairPass.h"
#include "matching/tolerance.h"
#include "report/changeTable.h"
#include "report/runStatus.h"

// The repair pass (repairCards) with the console output that a run asks
// for: with `changes` the table, printed through `status`; otherwise
// `onRepair(newName)` for each repaired card, where the program prints its
// repair line (a card repaired to its own name included).
template <typename OnRepair>
void repairAndReport(bool changes, RunStatus& status, const CardList& cards, const ReferenceList& references,
                     Tolerance tolerance, CardList& repaired, OnRepair&& onRepair) {
  if (changes) {
    ChangeTable table(status, tolerance);
    repairCards(cards, references, tolerance, repaired, table);
    table.finish();
    return;
  }
  repairCards(cards, references, tolerance, repaired, [&onRepair](std::size_t, const CardView&, const std::string* str) {
    if (str != nullptr) onRepair(*str);
  });
}

#endif
