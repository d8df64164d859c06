#ifndef REPAIR_OUTPUTRULE_H
#define REPAIR_OUTPUTRULE_H

#include <string_view>

#include "report/runStatus.h"

// The outputs of a run and the inputs each is made from: the repaired cards
// from the card list and the reference names, the echo file (the card list
// as read) from the card list alone. An output replaces the file there only
// when every input it is made from was read completely; after a failed
// reading the file is left as it was, or not created. The three drivers ask
// here before they write.
enum class Output { repairedCards, echo };

// The two input files of a run, by the names the driver reads them under.
struct InputFiles {
  std::string_view cardList;
  std::string_view references;
};

// True when every input that `output` is made from was read completely, as
// `status` has recorded it (an input not read yet counts as complete).
bool mayReplace(Output output, const InputFiles& inputs, const RunStatus& status);

#endif
