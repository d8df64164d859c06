#ifndef MATCHING_TOLERANCE_H
#define MATCHING_TOLERANCE_H

#include <cstddef>
#include <cstdint>

// The tolerance test of one program: a reference name passes for a card name
// of n bytes when their edit distance d satisfies d < n * factor, with d and
// n converted to the factor's own type and the product taken in it. The
// factor is the program's own (restoreCards::L_TOLERANCE, a float, for
// cardrestore and cardrestore-plain; `tolerance`, a double, for
// cardrestore-onepass), handed to the repair pass as it is.
class Tolerance {
 public:
  // Implicit on purpose: the programs pass their factor itself.
  Tolerance(float factor) : isSingle(true), singleFactor(factor), doubleFactor(0) {}    // NOLINT
  Tolerance(double factor) : isSingle(false), singleFactor(0), doubleFactor(factor) {}  // NOLINT

  // The literal test: float(d) < float(n) * factor in single precision,
  // double(d) < double(n) * factor in double precision.
  bool passes(std::int64_t distance, std::size_t nameLength) const;

  // The largest distance that passes for a name of `nameLength` bytes, or -1
  // when none does (an empty name). Derived from the literal test itself, so
  // that d passes exactly when d <= largestPassing(nameLength).
  std::int64_t largestPassing(std::size_t nameLength) const;

 private:
  float singleProduct(std::size_t n) const;
  double doubleProduct(std::size_t n) const;

  bool isSingle;
  float singleFactor;
  double doubleFactor;
};

#endif
