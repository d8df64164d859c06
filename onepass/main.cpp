#include <iostream>

#include "onepass/onepass.h"
#include "runner/commandLine.h"
#include "runner/runProgram.h"

int main(int argc, char* argv[]) {
  if (const auto answered = answerCommandLine(Program::cardrestoreOnepass, argc, argv, std::cout, std::cerr)) {
    return *answered;
  }
  return runProgram("cardrestore-onepass", runOnePass);
}
