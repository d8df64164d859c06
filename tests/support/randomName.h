#ifndef TESTS_SUPPORT_RANDOMNAME_H
#define TESTS_SUPPORT_RANDOMNAME_H

#include <cstddef>
#include <random>
#include <string>

// A name of `length` bytes, each one of the first `alphabet` lower-case
// letters, or any byte value when `alphabet` is 256. A small alphabet makes
// equal and near names common, which is where the engine's shortcuts must
// agree with a plain search.
inline std::string randomName(std::mt19937& rng, std::size_t length, unsigned alphabet) {
  std::string name(length, '\0');
  for (char& c : name) c = static_cast<char>(alphabet == 256 ? rng() % 256 : 'a' + rng() % alphabet);
  return name;
}

#endif
