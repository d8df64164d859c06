#ifndef CARDS_CARDLINE_H
#define CARDS_CARDLINE_H

#include <string>
#include <string_view>

#include "cards/Cards.h"

// The card-line format shared by all programs.
//
// Reading (the fields as views into the line): the line is cut at its first NUL byte; what is left is split at
// "|", where a run of "|" is one separator and "|" at either end is skipped,
// so no field is ever empty. Fields go to name, mana, cmc, type and count in
// this order; positions without a field stay empty. A line of six or more
// fields keeps fields one to four as usual, and count takes everything from
// the first byte of the fifth field to the last byte of the last field, "|"
// included, so no byte of the line is lost.
CardView splitCardLine(std::string_view singleLine);

// Appends the written form of `card` to `out`: five fields joined by four
// "|", followed by `lineEnd`.
void appendCardLine(std::string& out, const CardView& card, std::string_view lineEnd);

#endif
