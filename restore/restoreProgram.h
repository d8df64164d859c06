#ifndef RESTORE_RESTOREPROGRAM_H
#define RESTORE_RESTOREPROGRAM_H

#include "runner/commandLine.h"

// cardrestore, the program that restoreCards.h is the repair of, as its
// command line and its usage text know it.
constexpr Program restoreProgram{"cardrestore",
                                 "Repairs misspelt card names. Reads the card list \"scrambled.txt\" and the\n"
                                 "correctly spelt names \"reference.txt\" from the current directory, writes\n"
                                 "the repaired cards to \"repairedCards.txt\" and the card list as read to\n"
                                 "\"scrambledList.txt\", and prints a line for each repaired card and two\n"
                                 "lines of statistics.\n"};

#endif
