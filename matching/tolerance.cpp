#include "matching/tolerance.h"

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
  // Converting d to the precision is monotone in d, so the passing distances
  // are 0..D for one D. Start from the integer part of the exact product and
  // step to the boundary with the literal test; rounding of large d only
  // moves the boundary by a few steps.
  std::int64_t d = static_cast<std::int64_t>(static_cast<long double>(nameLength) * 0.2675L);
  while (d >= 0 && !passesTolerance(d, nameLength, precision)) --d;
  while (passesTolerance(d + 1, nameLength, precision)) ++d;
  return d;
}
