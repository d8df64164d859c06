#include <iostream>

#include "restore/restoreCards.h"
#include "runner/commandLine.h"
#include "runner/runProgram.h"

int main(int argc, char* argv[]) {
  if (const auto answered = answerCommandLine(Program::cardrestore, argc, argv, std::cout, std::cerr)) return *answered;
  return runProgram("cardrestore", [] {
    restoreCards r("scrambled.txt", "reference.txt");
    return r.restore() ? 0 : 1;
  });
}
