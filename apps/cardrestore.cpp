#include "restore/restoreCards.h"
#include "runner/programMain.h"

int main(int argc, char* argv[]) {
  return programMain(restoreProgram, argc, argv, [](const RunOptions& options) {
    restoreCards r("scrambled.txt", "reference.txt");
    return r.restore(options) ? 0 : 1;
  });
}
