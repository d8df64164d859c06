#include "cards/helpMethods.h"

bool endsWith(const std::string& str, const std::string& suffix) {
  if (str.size() < suffix.size()) return false;
  // Compare from the last byte towards the front.
  for (std::size_t i = 1; i <= suffix.size(); ++i) {
    if (str[str.size() - i] != suffix[suffix.size() - i]) return false;
  }
  return true;
}
