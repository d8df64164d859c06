#include "repair/outputRule.h"

bool mayReplace(Output output, const InputFiles& inputs, const RunStatus& status) {
  switch (output) {
    case Output::repairedCards: return status.inputComplete(inputs.cardList) && status.inputComplete(inputs.references);
    case Output::echo: return status.inputComplete(inputs.cardList);
  }
  return false;
}
