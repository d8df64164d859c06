#include "run/runStatus.h"
#include "restore-plain/restoreCards.h"

int main() {
  return runProgram("cardrestore-plain", [] {
    restoreCards r("scrambled.txt", "reference.txt");
    return r.restore() ? 0 : 1;
  });
}
