#ifndef ONEPASS_ONEPASSPROGRAM_H
#define ONEPASS_ONEPASSPROGRAM_H

#include "runner/commandLine.h"

// cardrestore-onepass, the program of onepass.h, as its command line and
// its usage text know it.
constexpr Program onePassProgram{"cardrestore-onepass",
                                 "Repairs misspelt card names. Reads the card list \"scrambled.txt\" from the\n"
                                 "current directory and writes it as read to \"cardOutput.txt\", then reads\n"
                                 "the correctly spelt names \"reference.txt\" and writes the repaired cards\n"
                                 "to \"repairedCards.txt\". Without --changes it prints nothing.\n"};

#endif
