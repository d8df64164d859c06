#include "matching/tolerance.h"

#include <cmath>

namespace {

// Keeps the product in the stated precision even where a compiler would
// otherwise hold it wider (x87).
float singleProduct(std::size_t n) {
  volatile float product = static_cast<float>(n) * kToleranceSingle;
  return product;
}

double doubleProduct(std::size_t n) {
  volatile double product = static_cast<double>(n) * kToleranceDouble;
  return product;
}

}  // namespace

bool passesTolerance(std::int64_t distance, std::size_t nameLength, Precision precision) {
  if (precision == Precision::Single) return static_cast<float>(distance) < singleProduct(nameLength);
  return static_cast<double>(distance) < doubleProduct(nameLength);
}

std::int64_t largestPassingDistance(std::size_t nameLength, Precision precision) {
  // Converting a distance d to float or double rounds to nearest and is
  // monotone in d, so the distances that pass are exactly 0..D for one D.
  // Every d at or above the product P fails (its conversion is at least P,
  // as P itself is representable), so D lies in [-1, ceil(P) - 1]. A binary
  // search with the literal test finds D, however far the rounding of large
  // d moves it from the integer part of the exact product.
  const long double product = precision == Precision::Single ? static_cast<long double>(singleProduct(nameLength))
                                                             : static_cast<long double>(doubleProduct(nameLength));
  std::int64_t passing = -1;                                             // passes (or is -1)
  std::int64_t failing = static_cast<std::int64_t>(std::ceil(product));  // fails
  if (failing < 0) failing = 0;
  while (failing - passing > 1) {
    const std::int64_t middle = passing + (failing - passing) / 2;
    if (passesTolerance(middle, nameLength, precision))
      passing = middle;
    else
      failing = middle;
  }
  return passing;
}
