#ifndef ONEPASS_ONEPASS_H
#define ONEPASS_ONEPASS_H

#include <string>

#include "onepass/onePassProgram.h"
#include "runner/commandLine.h"

// The edit distance of cardrestore-onepass: the Levenshtein distance over
// bytes between `zeile` and `spalte` (see matching/levenshtein.h).
int get_l_distance(std::string zeile, std::string spalte);

// The whole run of cardrestore-onepass in the current directory, returning
// its exit status. The four files are used one after the other, each
// completely before the next is opened: "scrambled.txt" is read,
// "cardOutput.txt" (the card list as read) is written, "reference.txt" is
// read, and "repairedCards.txt" is written; an output is written only when
// every input it is made from was read completely. The tolerance test is computed
// in double precision. Nothing goes to standard output, unless `options`
// asks for the table of --changes, which is printed during the repair; each
// failure is one line "cardrestore-onepass: ..." on standard error and
// makes the status 1. The directory of the options is not looked at here.
int runOnePass(const RunOptions& options = RunOptions{});

#endif
