#include "run/runStatus.h"
#include "restore/restoreCards.h"

int main() {
  return runProgram("cardrestore", [] {
    restoreCards r("scrambled.txt", "reference.txt");
    return r.restore() ? 0 : 1;
  });
}
