#include "repair/repairAndReport.h"

#include <cstddef>

#include "matching/repairPass.h"
#include "report/changeTable.h"

void repairWithRepairLines(const CardList& cards, const ReferenceList& references, Tolerance tolerance,
                           CardList& repaired, const std::function<void(std::string_view newName)>& onRepair) {
  repairCards(cards, references, tolerance, repaired,
              [&onRepair](std::size_t, const CardView&, const std::string_view* str) {
                if (str != nullptr) onRepair(*str);
              });
}

void repairWithChangeTable(RunStatus& status, const CardList& cards, const ReferenceList& references,
                           Tolerance tolerance, CardList& repaired) {
  ChangeTable table(status, tolerance);
  repairCards(cards, references, tolerance, repaired, table);
  table.finish();
}
