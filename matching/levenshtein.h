#ifndef MATCHING_LEVENSHTEIN_H
#define MATCHING_LEVENSHTEIN_H

#include <string_view>

// The Levenshtein distance over bytes: the least number of single-byte
// insertions, deletions and substitutions, each costing 1, that turn `zeile`
// into `spalte`. Symmetric; 0 for two empty strings. Memory is linear in the
// shorter length.
int levenshteinDistance(std::string_view zeile, std::string_view spalte);

#endif
