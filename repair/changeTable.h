#ifndef REPAIR_CHANGETABLE_H
#define REPAIR_CHANGETABLE_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "repair/cardRepair.h"

// The table that --changes prints on standard output in place of the usual
// console lines: tab-separated, a header line
//   line  status  name as read  new name  distance  largest passing  nearest name  nearest distance
// then one row per card, in list order, whose name the repair changed
// ("repaired", with the distance to the new name) or that no reference name
// passes ("unmatched", an empty new name and "-" as distance): the rows of
// RepairResults::changes, of the card list `cards` against `references`. A
// card whose first passing name is its own is not listed. "line" is the
// card's line in the card-list file, counted from 1; "largest passing" the
// largest distance that the tolerance allows for the name's length, "-" for
// an empty name, which nothing passes. The last two are the suggestion of
// CardChange (nearest name and its distance), empty and "-" where there is
// none. Names are written by escapeName(), so that every row has eight
// fields, the first six as before the suggestion was added.
//
// Gives the table to `print(lines)` in pieces of whole lines of about
// 64 KiB, not line by line; each line of a piece but the last ends in '\n',
// and print ends the last one itself, as RunStatus::printLine does.
void printChangeTable(const CardList& cards, const ReferenceList& references, const std::vector<CardChange>& changes,
                      const std::function<void(std::string_view lines)>& print);

// `name` with each tab, CR, backslash and double quote written as \t, \r,
// \\ and \", and every other byte below 0x20 and 0x7F as \x and two
// upper-case hex digits (\x0A, \x7F); all other bytes, those of UTF-8
// included, as they are. So a field never holds a tab, and never begins
// with the quote mark by which readers of TSV (spreadsheets, Python's csv)
// would start a quoted field, so that they read back the six fields as
// written, and awk -F'\t' does too.
std::string escapeName(std::string_view name);

#endif
