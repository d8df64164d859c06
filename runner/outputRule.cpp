#include "runner/outputRule.h"

bool mayReplace(Output output, const InputsRead& read) {
  switch (output) {
    case Output::repairedCards: return read.cardList && read.references;
    case Output::echo: return read.cardList;
  }
  return false;
}
