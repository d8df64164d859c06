#ifndef RESTORE_PLAIN_PLAINPROGRAM_H
#define RESTORE_PLAIN_PLAINPROGRAM_H

#include "runner/commandLine.h"

// cardrestore-plain, the program that restoreCards.h here is the repair of,
// as its command line and its usage text know it.
constexpr Program plainRestoreProgram{"cardrestore-plain",
                                      "Repairs misspelt card names. Reads the card list \"scrambled.txt\" and the\n"
                                      "correctly spelt names \"reference.txt\" from the current directory, writes\n"
                                      "the repaired cards to \"repairedCards.txt\" and the card list as read to\n"
                                      "\"scrambledList.txt\", and prints a line for each repaired card.\n"};

#endif
