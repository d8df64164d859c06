#include "matching/tolerance.h"

#include <cmath>

// The products are kept in the stated precision even where a compiler would
// otherwise hold them wider (x87).
float Tolerance::singleProduct(std::size_t n) const {
  volatile float product = static_cast<float>(n) * singleFactor;
  return product;
}

double Tolerance::doubleProduct(std::size_t n) const {
  volatile double product = static_cast<double>(n) * doubleFactor;
  return product;
}

bool Tolerance::passes(std::int64_t distance, std::size_t nameLength) const {
  if (isSingle) return static_cast<float>(distance) < singleProduct(nameLength);
  return static_cast<double>(distance) < doubleProduct(nameLength);
}

std::int64_t Tolerance::largestPassing(std::size_t nameLength) const {
  // Converting a distance d to float or double rounds to nearest and is
  // monotone in d, so the distances that pass are exactly 0..D for one D.
  // Every d at or above the product P fails (its conversion is at least P,
  // as P itself is representable), so D lies in [-1, ceil(P) - 1]. A binary
  // search with the literal test finds D, however far the rounding of large
  // d moves it from the integer part of the exact product.
  const long double product = isSingle ? static_cast<long double>(singleProduct(nameLength))
                                       : static_cast<long double>(doubleProduct(nameLength));
  std::int64_t passing = -1;                                                               // passes (or is -1)
  std::int64_t failing = product > 0 ? static_cast<std::int64_t>(std::ceil(product)) : 0;  // fails
  while (failing - passing > 1) {
    const std::int64_t middle = passing + (failing - passing) / 2;
    if (passes(middle, nameLength))
      passing = middle;
    else
      failing = middle;
  }
  return passing;
}
