#ifndef MATCHING_BAGBOUND_H
#define MATCHING_BAGBOUND_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "matching/speedups.h"

// The bag bound: a lower bound on the edit distance from the bytes the two
// strings hold, regardless of order. Each edit changes the multiset of bytes
// by at most one byte on each side, so the distance is at least
// max(n, m) - shared, where `shared` is the number of bytes the two have in
// common as multisets. Merging bytes into 32 classes, by any map from bytes
// to classes, can only raise the shared count, so the bound stays a lower
// bound (Bartolini, Ciaccia and Patella, "String matching with metric trees
// using an approximate distance", SPIRE 2002). The finder's map gives each
// class about as many bytes of the reference list as the others, so that no
// class is crowded by the common letters (which would weaken the bound).
//
// A reference keeps its class counts in 4 bits each (16 bytes), 15 standing
// for "15 or more". For such a class the card name's own count is taken as
// the smaller one: at least the true smaller count, so the shared count is
// never too low and the bound never too high.

// The class (0..31) of each byte value.
struct ByteClasses {
  std::uint8_t of[256];
};

// Classes that share out `bytes` (the names of a list, together) evenly:
// byte values in order of falling count (then of value), each put in the
// class that holds the fewest bytes so far (a byte value that never occurs
// counts as one). The counts are those of an even sample of a long list
// (every step-th byte, about 2^17 of them): the map only decides how
// often the bound proves a pair apart, any map keeps it a lower bound.
ByteClasses balancedClasses(std::string_view bytes);

// Class counts of a reference, packed: class c in the low nibble of byte
// c % 16 for c < 16, in the high one otherwise.
struct PackedClassCounts {
  alignas(16) std::uint8_t packed[16];
};

PackedClassCounts packClassCounts(std::string_view name, const ByteClasses& classes);

// Class counts of a card name of at most 255 bytes, one byte per class.
struct NameClassCounts {
  alignas(16) std::uint8_t count[32];
};

NameClassCounts nameClassCounts(std::string_view name, const ByteClasses& classes);

// At least the number of bytes (by class) that the two names share.
inline unsigned sharedBytes(const NameClassCounts& name, const PackedClassCounts& reference) {
  return speedups::sumOfCappedMinima(name.count, reference.packed);
}

// True when the bag bound alone proves the distance between a name of n
// bytes and a reference of m bytes above `bound`.
inline bool bagBoundExceeds(std::size_t n, std::size_t m, const NameClassCounts& name,
                            const PackedClassCounts& reference, std::size_t bound) {
  return (n > m ? n : m) - sharedBytes(name, reference) > bound;
}

// The bag bound over a batch: of refs[0, count) (count at most 64), bit c
// set where the bound does not prove refs[c] above `bound` for a name of n
// bytes with class counts `name`; lengths[r] and counts[r] are reference
// r's length and class counts. One pass without a branch per reference.
inline std::uint64_t bagBoundSurvivors(const std::uint32_t* refs, std::size_t count, const std::uint8_t* lengths,
                                       const PackedClassCounts* counts, std::size_t n, const NameClassCounts& name,
                                       std::size_t bound) {
  std::uint64_t survivors = 0;
  for (std::size_t c = 0; c < count; ++c) {
    const std::uint32_t ref = refs[c];
    survivors |= static_cast<std::uint64_t>(!bagBoundExceeds(n, lengths[ref], name, counts[ref], bound)) << c;
  }
  return survivors;
}

#endif
