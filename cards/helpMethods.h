#ifndef CARDS_HELPMETHODS_H
#define CARDS_HELPMETHODS_H

#include <string>

// True when the last bytes of `str` are exactly `suffix`. Bytes compare as
// they are (no case folding); every string ends with the empty suffix.
bool endsWith(const std::string& str, const std::string& suffix);

#endif
