#include <iostream>

#include "restore-plain/restoreCards.h"
#include "runner/commandLine.h"
#include "runner/runProgram.h"

int main(int argc, char* argv[]) {
  if (const auto answered = answerCommandLine(Program::cardrestorePlain, argc, argv, std::cout, std::cerr)) {
    return *answered;
  }
  return runProgram("cardrestore-plain", [] {
    restoreCards r("scrambled.txt", "reference.txt");
    return r.restore() ? 0 : 1;
  });
}
