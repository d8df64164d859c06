#include "onepass/onepass.h"
#include "runner/programMain.h"

int main(int argc, char* argv[]) { return programMain(onePassProgram, argc, argv, runOnePass); }
