#ifndef MATCHING_TOLERANCE_H
#define MATCHING_TOLERANCE_H

#include <cstddef>
#include <cstdint>

// The tolerance test: a reference name passes for a card name of n bytes when
// their edit distance d satisfies d < 0.2675 * n, computed either in single
// precision (cardrestore, cardrestore-plain) or in double precision
// (cardrestore-onepass).
enum class Precision { Single, Double };

inline constexpr float kToleranceSingle = 0.2675F;
inline constexpr double kToleranceDouble = 0.2675;

// The literal test, exactly as the programs state it: the distance and the
// length converted to the precision, the length multiplied by the factor in
// that precision, and the distance strictly below the product.
bool passesTolerance(std::int64_t distance, std::size_t nameLength, Precision precision);

// The largest distance that passes the test for a name of `nameLength`
// bytes, or -1 when none does (an empty name). Derived from the literal
// test itself, so that d passes exactly when d <= largestPassingDistance.
std::int64_t largestPassingDistance(std::size_t nameLength, Precision precision);

#endif
