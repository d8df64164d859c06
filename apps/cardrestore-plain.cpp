#include "restore-plain/restoreCards.h"
#include "runner/programMain.h"

int main(int argc, char* argv[]) {
  return programMain(plainRestoreProgram, argc, argv, [](const RunOptions& options) {
    restoreCards r("scrambled.txt", "reference.txt");
    return r.restore(options) ? 0 : 1;
  });
}
