#include "run/runStatus.h"
#include "onepass/onepass.h"

int main() { return runProgram("cardrestore-onepass", runOnePass); }
