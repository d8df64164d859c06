/*
 * Runs the inner filters and scores of a matcher on many candidates at a time: packing the names
 * whose entries fall in given windows, capped sums of class counts, and bit-parallel longest
 * common subsequence (LCS) lengths. The portable functions define the plain results; AVX2, AVX-512
 * and WebAssembly versions do the same work in vector lanes. Two flags, filled from the
 * processor's features at start-up, and the caller's WindowForm steer the dispatchers at the end.
 * The AVX2 class lanes are looser than the others: they merge classes, so a set bit there is an
 * upper bound, not an exact answer.
 */
#include "matching/speedups.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
// The vector functions carry their own target attributes, so the rest of the program can be built
// for plain x86-64; those attributes and the CPU builtins need GCC or Clang. Such a function may
// run only after the matching processor check.
#define MATCHING_AVX2_FORM 1
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
// This macro follows the build's own target, so a module that has the 128-bit form needs no check
// at run time.
#define MATCHING_SIMD128_FORM 1
#endif

namespace speedups {

// Writes the names of the passing entries to out in their input order and returns how many there
// are. An entry holds a position in its low 8 bits and a name in the 24 above, so a bound of 0x500
// on the whole entry admits names 0 to 4.
std::size_t namesInWindowPortable(const std::uint32_t* entries, const std::uint8_t* fromEnd, std::size_t count,
                                  const EntryWindow& window, std::uint32_t* out) {
  std::size_t passed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Branch-free: whether an entry passes is unpredictable. Unsigned
    // differences make each range one compare.
    const std::uint32_t entry = entries[i];
    // With positionLow 7 and positionWidth 3, position 9 gives 2 and passes, while position 5
    // gives 5 - 7, which wraps to 4294967294 and fails. The single & evaluates all three tests,
    // where && would bring branches back.
    const bool ok = static_cast<unsigned>(entry < window.entryBelow) &
                    static_cast<unsigned>((entry & 0xff) - window.positionLow <= window.positionWidth) &
                    static_cast<unsigned>(fromEnd[i] - window.fromEndLow <= window.fromEndWidth);
    // The store happens for failing entries too; passed then stays put and the next store
    // overwrites it. Since passed is at most i, out needs room for count names even when few of
    // them pass.
    out[passed] = entry >> 8;
    passed += ok ? 1 : 0;
  }
  return passed;
}

// The same test without the distance from the end, over several runs of entries that each have
// their own position range. Names from all the runs are packed one after another, so nothing in
// out tells which run a name came from.
std::size_t namesInRangesPortable(const EntryRange* ranges, std::size_t rangeCount, std::uint32_t entryBelow,
                                  std::uint32_t* out) {
  std::size_t passed = 0;
  for (std::size_t r = 0; r < rangeCount; ++r) {
    const EntryRange& range = ranges[r];
    for (std::size_t i = 0; i < range.count; ++i) {
      const std::uint32_t entry = range.entries[i];
      // As this too is written before the test is known, out needs room for the counts of all the
      // ranges together.
      out[passed] = entry >> 8;
      passed += static_cast<std::size_t>(static_cast<unsigned>(entry < entryBelow) &
                                         static_cast<unsigned>((entry & 0xff) - range.positionLow <= range.positionWidth));
    }
  }
  return passed;
}

// Finds the LCS length of one pattern of n symbols, n at most 64, with each of kCommonLanes texts.
// Bit i of masks[c] says that place i of the pattern holds byte c, so masks is indexed by any byte
// value that a text contains.
void commonLengthsPortable(const std::uint64_t* masks, std::size_t n, const unsigned char* const* texts,
                           const std::size_t* sizes, std::size_t* lengths) {
  std::uint64_t v[kCommonLanes];
  // A zero bit in v will stand for one more symbol in common, so all ones means nothing matched
  // yet, and an empty text ends with length 0.
  std::fill(v, v + kCommonLanes, ~std::uint64_t{0});
  std::size_t longest = 0;
  for (std::size_t l = 0; l < kCommonLanes; ++l) longest = std::max(longest, sizes[l]);
  for (std::size_t j = 0; j < longest; ++j) {
    for (std::size_t l = 0; l < kCommonLanes; ++l) {
      // An ended text gets an empty mask, which makes u zero and leaves v as it was. The test
      // comes before the read, so no text is read beyond its size.
      const std::uint64_t eq = j < sizes[l] ? masks[texts[l][j]] : 0;
      const std::uint64_t u = v[l] & eq;
      // The carry of the sum moves each match to the next free place of the pattern. For pattern
      // "ab" and text "ab" the masks are 1 and 2: v goes from ...1111 to ...1110 to ...1100, and
      // two zero bits give length 2. A carry out of the top bit is dropped on purpose.
      v[l] = (v[l] + u) | (v[l] ^ u);
    }
  }
  // Shifting a 64-bit value by 64 is undefined, so a full pattern gets its mask apart. The bits
  // from n up are no part of the pattern and must not be counted.
  const std::uint64_t rows = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  for (std::size_t l = 0; l < kCommonLanes; ++l) lengths[l] = n - popcount64(v[l] & rows);
}

// Runs the LCS recurrence of commonLengthsPortable on classes instead of bytes and answers only
// whether each length reaches least. Bit l of the result belongs to text l, so count may be at
// most 64, and n at most 32.
std::uint64_t classCommonAtLeastPortable(const std::uint32_t* classMasks, std::size_t n, const std::uint8_t* rows,
                                         std::size_t m, std::size_t count, unsigned least) {
  const std::uint32_t low = n >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
  std::uint64_t atLeast = 0;
  for (std::size_t l = 0; l < count; ++l) {
    std::uint32_t v = ~std::uint32_t{0};
    for (std::size_t j = 0; j < m; ++j) {
      // The rows are interleaved: row j holds the j-th class of each text side by side, which lets
      // the vector forms load a row in one go. The & 31 keeps the index within the 32 masks.
      const std::uint32_t u = v & classMasks[rows[kClassLanes * j + l] & 31];
      v = (v + u) | (v ^ u);
    }
    // The ones left among the low n bits are the pattern places without a partner. With n = 10 and
    // 3 such bits, 7 are in common.
    const std::size_t common = n - popcount64(v & low);
    atLeast |= static_cast<std::uint64_t>(common >= least) << l;
  }
  return atLeast;
}

// The narrower relative of classCommonAtLeastPortable: patterns of at most 16 symbols, but 64
// classes to tell them apart.
std::uint64_t shortClassCommonAtLeastPortable(const std::uint16_t* shortMasks, std::size_t n, const std::uint8_t* rows,
                                              std::size_t m, std::size_t count, unsigned least) {
  const std::uint32_t low = (std::uint32_t{1} << n) - 1;
  std::uint64_t atLeast = 0;
  for (std::size_t l = 0; l < count; ++l) {
    std::uint32_t v = 0xffff;
    for (std::size_t j = 0; j < m; ++j) {
      const std::uint32_t u = v & shortMasks[rows[kClassLanes * j + l] & 63];
      // Carries only travel upwards, so cutting v to 16 bits at each step gives the same low bits
      // as a 16-bit vector lane that lets its carry fall off.
      v = ((v + u) | (v ^ u)) & 0xffff;
    }
    const std::size_t common = n - popcount64(v & low);
    atLeast |= static_cast<std::uint64_t>(common >= least) << l;
  }
  return atLeast;
}

#ifdef MATCHING_AVX2_FORM

namespace {

// One step of the class lanes for 16 texts: v = (v + u) | (v & ~eq), where
// u = v & eq and eq is each lane's mask, picked from the pattern's 32 (in
// `low` and `high`) by the 16 classes at `at`.
__attribute__((target("avx512f"))) inline __m512i classStep(__m512i v, const std::uint8_t* at, __m512i low,
                                                            __m512i high) {
  // (The masked form: the plain one trips a false warning of GCC 12.)
  const __m512i classes =
      _mm512_maskz_cvtepu8_epi32(0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  // The permutation reads only the low 5 bits of each index, the same as the & 31 of the portable
  // form; bit 4 chooses between low and high.
  const __m512i eq = _mm512_permutex2var_epi32(low, classes, high);
  // The constant 0xf4 is the truth table of a | (b & ~c), with a the sum, b the old v and c the
  // mask. As u = v & eq, v & ~eq equals the v ^ u of the portable form.
  return _mm512_ternarylogic_epi32(_mm512_add_epi32(v, _mm512_and_si512(v, eq)), v, eq, 0xf4);
}

// The lanes of v with at most `most` of the bits of `rows` set.
__attribute__((target("avx512f,avx512vpopcntdq"))) inline std::uint64_t fewBitsSet(__m512i v, __m512i rows,
                                                                                   __m512i most) {
  // The result has one bit a lane, lane 0 lowest, in 16 bits; the callers shift it to the place of
  // their texts.
  return _mm512_cmple_epu32_mask(_mm512_popcnt_epi32(_mm512_and_si512(v, rows)), most);
}

// classCommonAtLeastPortable in four vectors of sixteen 32-bit lanes, side
// by side (each step waits on the one before in its lane).
__attribute__((target("avx512f,avx512vpopcntdq"))) std::uint64_t classCommonAtLeastAvx512(
    const std::uint32_t* classMasks, std::size_t n, const std::uint8_t* rows, std::size_t m, std::size_t count,
    unsigned least) {
  // Nothing can have more than n in common. Without this return n - least would wrap to a huge
  // bound and every lane would pass.
  if (least > n) return 0;
  const __m512i low = _mm512_loadu_si512(classMasks);
  const __m512i high = _mm512_loadu_si512(classMasks + 16);
  __m512i v0 = _mm512_set1_epi32(-1);
  __m512i v1 = v0;
  __m512i v2 = v0;
  __m512i v3 = v0;
  for (std::size_t j = 0; j < m; ++j) {
    // All kClassLanes bytes of a row are loaded whatever count is, so rows must be full width even
    // when fewer texts are in use.
    const std::uint8_t* row = rows + kClassLanes * j;
    v0 = classStep(v0, row, low, high);
    v1 = classStep(v1, row + 16, low, high);
    v2 = classStep(v2, row + 32, low, high);
    v3 = classStep(v3, row + 48, low, high);
  }
  // At least `least` in common: at most n - least of the low n bits set.
  const __m512i rowsOf = _mm512_set1_epi32(n >= 32 ? -1 : static_cast<int>((std::uint32_t{1} << n) - 1));
  // Common length at least least is the same as at most n - least bits left: for n = 10 and least
  // = 7, at most 3.
  const __m512i most = _mm512_set1_epi32(static_cast<int>(n - least));
  const std::uint64_t all = fewBitsSet(v0, rowsOf, most) | fewBitsSet(v1, rowsOf, most) << 16 |
                            fewBitsSet(v2, rowsOf, most) << 32 | fewBitsSet(v3, rowsOf, most) << 48;
  // Lanes from count up ran on whatever the rows held there, so their bits are cleared. The test
  // for a full block also avoids an undefined shift by 64.
  return count >= kClassLanes ? all : all & ((std::uint64_t{1} << count) - 1);
}

// One step of the short class lanes for 32 texts, as classStep in 16-bit
// lanes: the 64 masks in `low` and `high`.
__attribute__((target("avx512f,avx512bw"))) inline __m512i shortClassStep(__m512i v, const std::uint8_t* at,
                                                                         __m512i low, __m512i high) {
  const __m512i classes =
      _mm512_maskz_cvtepu8_epi16(~__mmask32{0}, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
  // Here the low 6 bits of each index count, which matches the & 63 of the portable form; bit 5
  // chooses between low and high.
  const __m512i eq = _mm512_permutex2var_epi16(low, classes, high);
  // The addition must be in 16-bit lanes, so that no carry reaches the neighbouring text. The
  // ternary step is purely bitwise, so its 32-bit lane size makes no difference.
  return _mm512_ternarylogic_epi32(_mm512_add_epi16(v, _mm512_and_si512(v, eq)), v, eq, 0xf4);
}

// The 16 bits of x at the even places of 32.
inline std::uint32_t spreadBits(std::uint32_t x) {
  // Each step doubles the gaps between groups of bits: 8, 4, 2, then 1. For x = 5 (bits 0 and 2)
  // the result is 0x11, bits 0 and 4.
  x = (x | x << 8) & 0x00ff00ffU;
  x = (x | x << 4) & 0x0f0f0f0fU;
  x = (x | x << 2) & 0x33333333U;
  return (x | x << 1) & 0x55555555U;
}

// The 16-bit lanes of v with at most `most` of the bits of `rows` set (in
// the low 16 bits of each 32): the even and the odd lanes counted apart
// (the masked shift: the plain one trips the false warning of classStep).
__attribute__((target("avx512f,avx512vpopcntdq"))) inline std::uint64_t fewBitsSetShort(__m512i v, __m512i rows,
                                                                                       __m512i most) {
  // The count works on 32-bit lanes. As rows has only low 16 bits set, the first count sees the
  // even texts alone, and shifting v down by 16 brings the odd ones to the same place.
  const auto even = static_cast<std::uint32_t>(fewBitsSet(v, rows, most));
  const auto odd = static_cast<std::uint32_t>(fewBitsSet(_mm512_maskz_srli_epi32(0xffff, v, 16), rows, most));
  // Even lane k goes to bit 2k and odd lane k to bit 2k + 1, which restores the order of the
  // texts.
  return spreadBits(even) | spreadBits(odd) << 1;
}

// Two vectors of thirty-two 16-bit lanes cover the 64 texts. The byte-and-word feature is needed
// for the 16-bit permutation and addition, the population count feature for fewBitsSet.
__attribute__((target("avx512f,avx512bw,avx512vpopcntdq"))) std::uint64_t shortClassCommonAtLeastAvx512(
    const std::uint16_t* shortMasks, std::size_t n, const std::uint8_t* rows, std::size_t m, std::size_t count,
    unsigned least) {
  // As in the 32-bit form, this keeps n - least from wrapping below zero.
  if (least > n) return 0;
  const __m512i low = _mm512_loadu_si512(shortMasks);
  const __m512i high = _mm512_loadu_si512(shortMasks + 32);
  __m512i v0 = _mm512_set1_epi32(-1);
  __m512i v1 = v0;
  for (std::size_t j = 0; j < m; ++j) {
    const std::uint8_t* row = rows + kClassLanes * j;
    v0 = shortClassStep(v0, row, low, high);
    v1 = shortClassStep(v1, row + 32, low, high);
  }
  const __m512i rowsOf = _mm512_set1_epi32(static_cast<int>((std::uint32_t{1} << n) - 1));
  const __m512i most = _mm512_set1_epi32(static_cast<int>(n - least));
  const std::uint64_t all = fewBitsSetShort(v0, rowsOf, most) | fewBitsSetShort(v1, rowsOf, most) << 32;
  return count >= kClassLanes ? all : all & ((std::uint64_t{1} << count) - 1);
}

// The class lanes in AVX2, over the classes modulo 16: each lane's mask is
// picked byte by byte, a byte plane of the 16 masks a table for PSHUFB
// (both halves of the vector alike; the masks of the classes that are the
// same modulo 16 joined). The 32 classes of a half row are put in the
// order (texts 0-7, 16-23, 8-15, 24-31) that the unpacking of the planes
// into 16-bit lanes undoes.
__attribute__((target("avx2"))) inline __m256i halfRowClasses(const std::uint8_t* at) {
  // The constant 0xd8 picks quadwords 0, 2, 1, 3. AVX2 unpacks within each 128-bit half, so
  // without this swap texts 8-15 and 16-23 would change places in the lanes.
  return _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), 0xd8);
}

// v = (v + u) | (v & ~eq), u = v & eq, in 16-bit or 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i classStep16(__m256i v, __m256i eq) {
  // The andnot gives v & ~eq, which has no bit in common with u, so this equals the portable step.
  // The lane size of the addition decides where carries stop, which is why there is one function
  // for each size.
  return _mm256_or_si256(_mm256_add_epi16(v, _mm256_and_si256(v, eq)), _mm256_andnot_si256(eq, v));
}
__attribute__((target("avx2"))) inline __m256i classStep32(__m256i v, __m256i eq) {
  return _mm256_or_si256(_mm256_add_epi32(v, _mm256_and_si256(v, eq)), _mm256_andnot_si256(eq, v));
}

// Quadword b of the result: byte b of the 8 masks at `at` (`apart` and
// `byPlane` as classLanesAvx2 sets them).
__attribute__((target("avx2"))) inline __m256i planesOf(const std::uint32_t* at, __m256i apart, __m256i byPlane) {
  // The shuffle gathers equal bytes of four masks within each half, and the permutation then joins
  // the two groups of each byte plane.
  return _mm256_permutevar8x32_epi32(
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), apart), byPlane);
}

// One bit a 16-bit lane of a then b (each lane all 0s or all 1s).
__attribute__((target("avx2"))) inline std::uint32_t laneBits16(__m256i a, __m256i b) {
  // Packing turns each 16-bit lane into one byte but works by halves, giving a 0-7, b 0-7, a 8-15,
  // b 8-15. The permutation puts the quadwords back in order before the sign bits are taken.
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xd8)));
}

// Because classes c, c + 16, c + 32 and c + 48 share a mask here, a text can match pattern places
// that the exact form would refuse. Extra matches can only lengthen the LCS: a clear bit is
// certain, while a set bit means that the text may reach least.
__attribute__((target("avx2"))) std::uint64_t shortClassLanesAvx2(const std::uint16_t* shortMasks,
                                                                                  std::size_t n,
                                                                                  const std::uint8_t* rows,
                                                                                  std::size_t m, std::size_t count,
                                                                                  unsigned least) {
  if (least > n) return 0;
  // The low and the high bytes of the masks of classes c, c + 16, c + 32
  // and c + 48 joined, for c < 16.
  __m256i lowTable = _mm256_setzero_si256();
  __m256i highTable = _mm256_setzero_si256();
  // Puts the low bytes of eight 16-bit masks first and their high bytes after, in each half of the
  // vector.
  const __m256i apart = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12,
                                         14, 1, 3, 5, 7, 9, 11, 13, 15);
  for (std::size_t k = 0; k < 4; ++k) {
    const __m256i masks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shortMasks + 16 * k));
    // After the permutation the low half holds the low bytes of all 16 masks and the high half
    // their high bytes.
    const __m256i planes = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(masks, apart), 0xd8);
    // Each plane is copied to both halves because PSHUFB looks up only within its own 128-bit
    // half.
    lowTable = _mm256_or_si256(lowTable, _mm256_permute2x128_si256(planes, planes, 0x00));
    highTable = _mm256_or_si256(highTable, _mm256_permute2x128_si256(planes, planes, 0x11));
  }
  __m256i v[4];
  for (__m256i& lane : v) lane = _mm256_set1_epi32(-1);
  for (std::size_t j = 0; j < m; ++j) {
    const std::uint8_t* row = rows + kClassLanes * j;
    for (std::size_t half = 0; half < 2; ++half) {
      const __m256i classes = halfRowClasses(row + 32 * half);
      // PSHUFB uses the low 4 bits of a class, which is where the modulo 16 comes from. It gives
      // zero when the top bit is set, so classes must stay below 128 to be looked up at all.
      const __m256i low = _mm256_shuffle_epi8(lowTable, classes);
      const __m256i high = _mm256_shuffle_epi8(highTable, classes);
      // Interleaving the low byte before the high byte rebuilds each 16-bit mask in its lane,
      // texts 0-15 of the half here and 16-31 in the next step.
      v[2 * half] = classStep16(v[2 * half], _mm256_unpacklo_epi8(low, high));
      v[2 * half + 1] = classStep16(v[2 * half + 1], _mm256_unpackhi_epi8(low, high));
    }
  }
  // Each lane's bit count: of its bytes by nibbles, then of the pair.
  const __m256i low = _mm256_set1_epi16(static_cast<short>((1U << n) - 1));
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i bitsOf = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2,
                                          3, 2, 3, 3, 4);
  // AVX2 has a greater-than compare but no at-most, so the bound is raised by one: n - least + 1 >
  // bits means bits <= n - least.
  const __m256i over = _mm256_set1_epi16(static_cast<short>(n - least + 1));
  __m256i few[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const __m256i x = _mm256_and_si256(v[i], low);
    // The lookup table holds the bit counts of 0 to 15. The 16-bit shift drags bits of the upper
    // byte into the lower one, and the nibble mask removes them.
    const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(bitsOf, _mm256_and_si256(x, nibble)),
                                          _mm256_shuffle_epi8(bitsOf, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
    // Adds the counts of a lane's two bytes: 0x0113 has 3 bits in 0x13 and 1 in 0x01, so 4.
    const __m256i bits = _mm256_add_epi16(_mm256_and_si256(bytes, _mm256_set1_epi16(0xff)), _mm256_srli_epi16(bytes, 8));
    few[i] = _mm256_cmpgt_epi16(over, bits);
  }
  const std::uint64_t all = laneBits16(few[0], few[1]) | static_cast<std::uint64_t>(laneBits16(few[2], few[3])) << 32;
  return count >= kClassLanes ? all : all & ((std::uint64_t{1} << count) - 1);
}

// Handles patterns of up to 32 symbols with the same merging of classes: 3 and 19 share a table
// entry, so a 3 in a text also matches the pattern places of class 19. As in shortClassLanesAvx2,
// a set bit is a bound from above and a clear one is certain.
__attribute__((target("avx2"))) std::uint64_t classLanesAvx2(const std::uint32_t* classMasks,
                                                                             std::size_t n, const std::uint8_t* rows,
                                                                             std::size_t m, std::size_t count,
                                                                             unsigned least) {
  if (least > n) return 0;
  // tables[b]: byte b of the masks of classes c and c + 16 joined, for
  // c < 16, in both halves.
  __m256i tables[4] = {};
  // Groups the bytes of four 32-bit masks by their place in the mask: all the bytes 0, then bytes
  // 1, 2 and 3.
  const __m256i apart = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13,
                                         2, 6, 10, 14, 3, 7, 11, 15);
  // Brings the two halves' groups for the same byte together, so that each quadword holds one byte
  // plane of eight masks.
  const __m256i byPlane = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (std::size_t k = 0; k < 2; ++k) {
    const __m256i first = planesOf(classMasks + 16 * k, apart, byPlane);
    const __m256i second = planesOf(classMasks + 16 * k + 8, apart, byPlane);
    const __m256i even = _mm256_unpacklo_epi64(first, second);  // bytes 0 and 2
    const __m256i odd = _mm256_unpackhi_epi64(first, second);   // bytes 1 and 3
    // Or-ing over both rounds of k joins classes c and c + 16. The selectors 0x00 and 0x11 copy
    // the low or the high half into both.
    tables[0] = _mm256_or_si256(tables[0], _mm256_permute2x128_si256(even, even, 0x00));
    tables[2] = _mm256_or_si256(tables[2], _mm256_permute2x128_si256(even, even, 0x11));
    tables[1] = _mm256_or_si256(tables[1], _mm256_permute2x128_si256(odd, odd, 0x00));
    tables[3] = _mm256_or_si256(tables[3], _mm256_permute2x128_si256(odd, odd, 0x11));
  }
  // v[4 * half + i] holds, in its two 128-bit halves, texts (32 * half +)
  // 0-3 and 8-11, 4-7 and 12-15, 16-19 and 24-27, 20-23 and 28-31.
  __m256i v[8];
  for (__m256i& lane : v) lane = _mm256_set1_epi32(-1);
  // A half of the texts at a time, to keep the tables and lanes in
  // registers.
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::size_t j = 0; j < m; ++j) {
      const __m256i classes = halfRowClasses(rows + kClassLanes * j + 32 * half);
      const __m256i byte0 = _mm256_shuffle_epi8(tables[0], classes);
      const __m256i byte1 = _mm256_shuffle_epi8(tables[1], classes);
      const __m256i byte2 = _mm256_shuffle_epi8(tables[2], classes);
      const __m256i byte3 = _mm256_shuffle_epi8(tables[3], classes);
      // Two rounds of unpacking rebuild the 32-bit masks: bytes 0 with 1 and 2 with 3 first, then
      // the 16-bit pairs, lowest byte first as the lanes are little-endian.
      const __m256i low01 = _mm256_unpacklo_epi8(byte0, byte1);
      const __m256i high01 = _mm256_unpackhi_epi8(byte0, byte1);
      const __m256i low23 = _mm256_unpacklo_epi8(byte2, byte3);
      const __m256i high23 = _mm256_unpackhi_epi8(byte2, byte3);
      __m256i* at = v + 4 * half;
      at[0] = classStep32(at[0], _mm256_unpacklo_epi16(low01, low23));
      at[1] = classStep32(at[1], _mm256_unpackhi_epi16(low01, low23));
      at[2] = classStep32(at[2], _mm256_unpacklo_epi16(high01, high23));
      at[3] = classStep32(at[3], _mm256_unpackhi_epi16(high01, high23));
    }
  }
  // Each lane's bit count, of its bytes by nibbles, then of the four; the
  // lanes put in order by halves.
  const __m256i low = _mm256_set1_epi32(n >= 32 ? -1 : static_cast<int>((std::uint32_t{1} << n) - 1));
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i bitsOf = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2,
                                          3, 2, 3, 3, 4);
  const __m256i over = _mm256_set1_epi32(static_cast<int>(n - least + 1));
  std::uint64_t all = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const __m256i x = _mm256_and_si256(v[i], low);
    const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(bitsOf, _mm256_and_si256(x, nibble)),
                                          _mm256_shuffle_epi8(bitsOf, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
    // Multiplying by ones is used for its adding of neighbours: bytes to 16-bit sums, then those
    // to one 32-bit sum, at most 32.
    const __m256i bits = _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, _mm256_set1_epi8(1)), _mm256_set1_epi16(1));
    const auto few = static_cast<std::uint64_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(over, bits))));
    // v[2p] holds texts 16p + 0-3 and 8-11, v[2p + 1] 4-7 and 12-15.
    const std::size_t at = 16 * (i / 2) + 4 * (i % 2);
    // The low four bits of few are the lane's first four texts and the high four lie 8 texts
    // further on. For i = 5, at is 36, so the bits go to texts 36-39 and 44-47.
    all |= (few & 15) << at | (few >> 4) << (at + 8);
  }
  return count >= kClassLanes ? all : all & ((std::uint64_t{1} << count) - 1);
}

// All three features are required together, since the 16-bit lanes use the byte-and-word
// instructions and both widths use the vector population count.
bool processorHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
         __builtin_cpu_supports("avx512vpopcntdq") != 0;
}

// Low 32 bits of masks[c].
inline int lowMask(const std::uint64_t* masks, unsigned char c) { return static_cast<int>(masks[c]); }

// commonLengthsPortable for n <= 32: eight 32-bit lanes, each mask loaded
// into its lane (a gather is slower on the processors measured). With
// `checked`, a lane whose text has ended keeps its V.
template <bool checked>
__attribute__((target("avx2,popcnt"))) inline void commonLengthsAvx2Narrow(const std::uint64_t* masks, std::size_t n,
                                                                    const unsigned char* const* t,
                                                                    const std::size_t* sizes, std::size_t longest,
                                                                    std::size_t* lengths) {
  __m256i v = _mm256_set1_epi32(-1);
  for (std::size_t j = 0; j < longest; ++j) {
    // With checked false the compiler drops the size test from each of the eight lookups. That is
    // allowed only when all the texts have the same length, as otherwise a short text would be
    // read past its end.
    const auto at = [&](std::size_t l) { return checked && j >= sizes[l] ? 0 : lowMask(masks, t[l][j]); };
    __m128i low = _mm_cvtsi32_si128(at(0));
    low = _mm_insert_epi32(low, at(1), 1);
    low = _mm_insert_epi32(low, at(2), 2);
    low = _mm_insert_epi32(low, at(3), 3);
    __m128i high = _mm_cvtsi32_si128(at(4));
    high = _mm_insert_epi32(high, at(5), 1);
    high = _mm_insert_epi32(high, at(6), 2);
    high = _mm_insert_epi32(high, at(7), 3);
    const __m256i eq = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i u = _mm256_and_si256(v, eq);
    v = _mm256_or_si256(_mm256_add_epi32(v, u), _mm256_xor_si256(v, u));
  }
  alignas(32) std::uint32_t out[kCommonLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
  // Needs no case for a full word: n is at most 32 here and the shift is done in 64 bits.
  const std::uint64_t rows = (std::uint64_t{1} << n) - 1;
  for (std::size_t l = 0; l < kCommonLanes; ++l)
    lengths[l] = n - static_cast<std::size_t>(__builtin_popcountll(out[l] & rows));
}

// The same for n up to 64: two vectors of four 64-bit lanes.
template <bool checked>
__attribute__((target("avx2,popcnt"))) inline void commonLengthsAvx2Wide(const std::uint64_t* masks, std::size_t n,
                                                                  const unsigned char* const* t,
                                                                  const std::size_t* sizes, std::size_t longest,
                                                                  std::size_t* lengths) {
  // All ones in 32-bit lanes is also all ones in 64-bit lanes.
  __m256i v0 = _mm256_set1_epi32(-1);
  __m256i v1 = v0;
  for (std::size_t j = 0; j < longest; ++j) {
    const auto at = [&](std::size_t l) {
      return static_cast<long long>(checked && j >= sizes[l] ? 0 : masks[t[l][j]]);
    };
    // The masks go in through general registers, two to each 128-bit half, so that lane l of the
    // pair of vectors belongs to text l.
    const __m256i eq0 = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_insert_epi64(_mm_cvtsi64_si128(at(0)), at(1), 1)),
        _mm_insert_epi64(_mm_cvtsi64_si128(at(2)), at(3), 1), 1);
    const __m256i eq1 = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_insert_epi64(_mm_cvtsi64_si128(at(4)), at(5), 1)),
        _mm_insert_epi64(_mm_cvtsi64_si128(at(6)), at(7), 1), 1);
    const __m256i u0 = _mm256_and_si256(v0, eq0);
    const __m256i u1 = _mm256_and_si256(v1, eq1);
    v0 = _mm256_or_si256(_mm256_add_epi64(v0, u0), _mm256_xor_si256(v0, u0));
    v1 = _mm256_or_si256(_mm256_add_epi64(v1, u1), _mm256_xor_si256(v1, u1));
  }
  alignas(32) std::uint64_t out[kCommonLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(out), v0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out + 4), v1);
  // Unlike the narrow form this one can meet n = 64, where the shift would be undefined.
  const std::uint64_t rows = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  for (std::size_t l = 0; l < kCommonLanes; ++l)
    lengths[l] = n - static_cast<std::size_t>(__builtin_popcountll(out[l] & rows));
}

// For each 8-bit mask over the lanes 0 4 2 6 1 5 3 7 (in that order), the
// same bits in count order.
struct SumOrder {
  std::uint8_t counts[256];
  constexpr SumOrder() : counts() {
    // Entry i is the count whose sum lies in lane i. A mask with only bit 1 set stands for count 4
    // and so becomes 0x10.
    constexpr unsigned kLaneCount[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned bits = 0;
      for (unsigned lane = 0; lane < 8; ++lane) bits |= (mask >> lane & 1U) << kLaneCount[lane];
      counts[mask] = static_cast<std::uint8_t>(bits);
    }
  }
};
constexpr SumOrder kSumOrder;

// For the two packed counts at `at`, where every own count is at most 15:
// four sums of eight minima, a0 b0 a1 b1 (count 0's sum is a0 + b0).
__attribute__((target("avx2"))) inline __m256i smallMinimaSums(const std::uint8_t* at, __m256i nibble, __m256i ownLow,
                                                              __m256i ownHigh) {
  // Each packed count is 16 bytes with two classes to a byte: the low nibbles go with the first 16
  // own counts, the high nibbles with the other 16.
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i low = _mm256_min_epu8(_mm256_and_si256(bytes, nibble), ownLow);
  const __m256i high = _mm256_min_epu8(_mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble), ownHigh);
  // The sum of absolute differences from zero adds each group of eight bytes. A byte is at most 30
  // here, so neither the byte addition nor the sum, at most 240, can overflow.
  return _mm256_sad_epu8(_mm256_add_epi8(low, high), _mm256_setzero_si256());
}

// Bit c of the result says whether the minima of own and packed count c, added over the 32
// classes, reach least. The loops go from the widest step to the narrowest and share c, each
// taking over where the last one stopped. own must be aligned to 16 bytes for the loads; packed
// need not be.
__attribute__((target("avx2"))) std::uint64_t cappedMinimaAtLeastAvx2(const std::uint8_t* own,
                                                                       const std::uint8_t* packed, std::size_t count,
                                                                       unsigned least) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i ownLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(own)));
  const __m256i ownHigh = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(own + 16)));
  // A sum above least - 1 is a sum of at least least. The compare is signed, so least = 0 gives -1
  // and lets everything pass.
  const __m256i below = _mm256_set1_epi64x(static_cast<long long>(least) - 1);
  std::uint64_t atLeast = 0;
  std::size_t c = 0;
  // One test serves for both halves: the OR of two bytes is at most 15 exactly when neither has a
  // bit above its low nibble.
  const __m128i ownOver = _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(own)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(own + 16)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(ownOver, _mm_set1_epi8(15)), ownOver)) == 0xffff) {
    // Every own count is at most 15: a capped count of 15 ("at least
    // own[c]") then gives own[c] by the minimum alone, and the two minima of
    // a class pair sum to at most 30, so they are added as bytes. Four
    // packed counts a step, their four sums compared at once; eight first.
    const __m256i below32 = _mm256_set1_epi32(static_cast<int>(least) - 1);
    for (; c + 8 <= count; c += 8) {
      const std::uint8_t* at = packed + 16 * c;
      const __m256i s0 = smallMinimaSums(at, nibble, ownLow, ownHigh);
      const __m256i s1 = smallMinimaSums(at + 32, nibble, ownLow, ownHigh);
      const __m256i s2 = smallMinimaSums(at + 64, nibble, ownLow, ownHigh);
      const __m256i s3 = smallMinimaSums(at + 96, nibble, ownLow, ownHigh);
      // Sums of counts 0 2 1 3 and 4 6 5 7 (below 2^32), then as 32-bit
      // lanes: 0 4 2 6 1 5 3 7.
      const __m256i first = _mm256_add_epi64(_mm256_unpacklo_epi64(s0, s1), _mm256_unpackhi_epi64(s0, s1));
      const __m256i second = _mm256_add_epi64(_mm256_unpacklo_epi64(s2, s3), _mm256_unpackhi_epi64(s2, s3));
      // The even 32-bit lanes come from first and the odd ones from second, whose sums were moved
      // up by 32 bits.
      const __m256i sums = _mm256_blend_epi32(first, _mm256_slli_epi64(second, 32), 0xaa);
      const auto passed =
          static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(sums, below32))));
      atLeast |= static_cast<std::uint64_t>(kSumOrder.counts[passed]) << c;
    }
    for (; c + 4 <= count; c += 4) {
      const __m256i first = smallMinimaSums(packed + 16 * c, nibble, ownLow, ownHigh);
      const __m256i second = smallMinimaSums(packed + 16 * c + 32, nibble, ownLow, ownHigh);
      // Sums of counts c, c + 2, c + 1, c + 3, in that order.
      const __m256i sums = _mm256_add_epi64(_mm256_unpacklo_epi64(first, second), _mm256_unpackhi_epi64(first, second));
      const auto passed = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(sums, below))));
      // The lanes stand for counts 0, 2, 1, 3, so the two middle bits change places: passed = 2
      // means that count 2 passed and becomes 4.
      const unsigned inOrder = (passed & 9U) | (passed >> 1 & 2U) | (passed << 1 & 4U);
      atLeast |= static_cast<std::uint64_t>(inOrder) << c;
    }
  }
  // Takes everything when some own count is above 15, and otherwise just the pair left by the
  // wider loops.
  for (; c + 2 <= count; c += 2) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(packed + 16 * c));
    __m256i low = _mm256_and_si256(bytes, nibble);
    __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    // A stored 15 means 15 or more. Raised to 255 it never wins the minimum, so the class adds the
    // whole own count.
    low = _mm256_min_epu8(_mm256_or_si256(low, _mm256_cmpeq_epi8(low, nibble)), ownLow);  // 15 becomes 255
    high = _mm256_min_epu8(_mm256_or_si256(high, _mm256_cmpeq_epi8(high, nibble)), ownHigh);
    // Four sums of eight bytes: two for each of the two counts.
    const __m256i halves = _mm256_add_epi64(_mm256_sad_epu8(low, _mm256_setzero_si256()),
                                            _mm256_sad_epu8(high, _mm256_setzero_si256()));
    // Adding the vector to itself with its quadwords swapped puts the full sum of a count in both
    // quadwords of its half.
    const __m256i sums = _mm256_add_epi64(halves, _mm256_shuffle_epi32(halves, _MM_SHUFFLE(1, 0, 3, 2)));
    const auto passed = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(sums, below))));
    // Bits 0 and 2 of passed speak for the two counts; bits 1 and 3 only repeat them.
    atLeast |= static_cast<std::uint64_t>((passed & 1U) | (passed >> 1 & 2U)) << c;
  }
  // An odd count leaves one over for the portable form, whose result starts at bit 0 and has to be
  // moved up to c.
  if (c < count) atLeast |= cappedMinimaAtLeastPortable(own, packed + 16 * c, count - c, least) << c;
  return atLeast;
}

// Picks one of four loops: narrow lanes when the pattern fits in 32 bits, and no end tests when
// the eight texts are equally long.
__attribute__((target("avx2,popcnt"))) void commonLengthsAvx2(const std::uint64_t* masks, std::size_t n,
                                                       const unsigned char* const* texts, const std::size_t* sizes,
                                                       std::size_t* lengths) {
  std::size_t longest = 0;
  bool even = true;
  for (std::size_t l = 0; l < kCommonLanes; ++l) {
    longest = std::max(longest, sizes[l]);
    // The unchecked loops read each text up to longest, so a single differing size has to rule
    // them out.
    even = even && sizes[l] == sizes[0];
  }
  if (n <= 32) {
    if (even) {
      commonLengthsAvx2Narrow<false>(masks, n, texts, sizes, longest, lengths);
    } else {
      commonLengthsAvx2Narrow<true>(masks, n, texts, sizes, longest, lengths);
    }
  } else if (even) {
    commonLengthsAvx2Wide<false>(masks, n, texts, sizes, longest, lengths);
  } else {
    commonLengthsAvx2Wide<true>(masks, n, texts, sizes, longest, lengths);
  }
}

// For each 8-bit mask, the lanes whose bit is set, lowest first, 3 bits a
// lane: the permutation that packs the passing lanes to the front.
struct PackOrder {
  std::uint32_t lanes[256];
  constexpr PackOrder() : lanes() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      std::uint32_t order = 0;
      unsigned at = 0;
      // For lanes 2 and 5 the order is 2 + 5 * 8 = 42. Places after the last passing lane stay 0
      // and just repeat lane 0, which does no harm as those outputs are not counted.
      for (unsigned lane = 0; lane < 8; ++lane)
        if ((mask >> lane & 1) != 0) order |= lane << (3 * at++);
      lanes[mask] = order;
    }
  }
};
constexpr PackOrder kPackOrder;

// x <= high for unsigned 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i atMost(__m256i x, __m256i high) {
  // AVX2 compares 32-bit lanes as signed only. A wrapped difference such as 5 - 7 would then count
  // as -2 and pass, so the test is whether the unsigned minimum is x itself.
  return _mm256_cmpeq_epi32(_mm256_min_epu32(x, high), x);
}

// Gives the same names in the same order as the portable form, with eight entries tested and
// packed at a time.
__attribute__((target("avx2"))) std::size_t namesInWindowAvx2(const std::uint32_t* entries, const std::uint8_t* fromEnd,
                                                              std::size_t count, const EntryWindow& window,
                                                              std::uint32_t* out) {
  // With a bound of 0 nothing can pass, and entryBelow - 1 below would wrap to the largest value
  // and admit everything.
  if (window.entryBelow == 0) return 0;
  const __m256i lastEntry = _mm256_set1_epi32(static_cast<int>(window.entryBelow - 1));
  const __m256i positionLow = _mm256_set1_epi32(static_cast<int>(window.positionLow));
  const __m256i positionWidth = _mm256_set1_epi32(static_cast<int>(window.positionWidth));
  const __m256i fromEndLow = _mm256_set1_epi32(static_cast<int>(window.fromEndLow));
  const __m256i fromEndWidth = _mm256_set1_epi32(static_cast<int>(window.fromEndWidth));
  const __m256i lowByte = _mm256_set1_epi32(0xff);
  const __m256i laneShifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  const __m256i seven = _mm256_set1_epi32(7);
  std::size_t passed = 0;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i entry = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i));
    // Loads exactly eight bytes and widens them, so fromEnd is not read past count.
    const __m256i end = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fromEnd + i)));
    const __m256i position = _mm256_and_si256(entry, lowByte);
    __m256i ok = atMost(entry, lastEntry);
    ok = _mm256_and_si256(ok, atMost(_mm256_sub_epi32(position, positionLow), positionWidth));
    ok = _mm256_and_si256(ok, atMost(_mm256_sub_epi32(end, fromEndLow), fromEndWidth));
    const auto mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
    // Lane k takes bits 3k to 3k + 2 of the packed order as the number of the lane to fetch.
    const __m256i order = _mm256_and_si256(
        _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(kPackOrder.lanes[mask])), laneShifts), seven);
    const __m256i names = _mm256_permutevar8x32_epi32(_mm256_srli_epi32(entry, 8), order);
    // Eight names are stored whatever the mask. As passed is at most i and i + 8 at most count,
    // the store stays within the count slots that the portable form needs too.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + passed), names);
    passed += static_cast<std::size_t>(__builtin_popcount(mask));
  }
  // The last entries, fewer than eight, go through the portable test and are appended after the
  // names already packed.
  return passed + namesInWindowPortable(entries + i, fromEnd + i, count - i, window, out + passed);
}

// Each range 8 entries a step, the lanes past its end masked off.
__attribute__((target("avx2"))) std::size_t namesInRangesAvx2(const EntryRange* ranges, std::size_t rangeCount,
                                                              std::uint32_t entryBelow, std::uint32_t* out) {
  // Keeps the bound from wrapping, as in namesInWindowAvx2.
  if (entryBelow == 0) return 0;
  const __m256i lastEntry = _mm256_set1_epi32(static_cast<int>(entryBelow - 1));
  const __m256i lowByte = _mm256_set1_epi32(0xff);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i laneShifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  const __m256i seven = _mm256_set1_epi32(7);
  std::size_t passed = 0;
  for (std::size_t r = 0; r < rangeCount; ++r) {
    const EntryRange& range = ranges[r];
    const __m256i positionLow = _mm256_set1_epi32(static_cast<int>(range.positionLow));
    const __m256i positionWidth = _mm256_set1_epi32(static_cast<int>(range.positionWidth));
    for (std::uint32_t i = 0; i < range.count; i += 8) {
      // The last step loads a whole vector, so up to seven entries past the end of a range must be
      // readable memory; their values do not matter.
      const __m256i entry = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(range.entries + i));
      const __m256i position = _mm256_and_si256(entry, lowByte);
      // With 11 entries and i = 8, 3 are left: 3 > lane holds for lanes 0 to 2 only, and the rest
      // cannot pass.
      __m256i ok = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(range.count - i)), lanes);
      ok = _mm256_and_si256(ok, atMost(entry, lastEntry));
      ok = _mm256_and_si256(ok, atMost(_mm256_sub_epi32(position, positionLow), positionWidth));
      const auto mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
      const __m256i order = _mm256_and_si256(
          _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(kPackOrder.lanes[mask])), laneShifts), seven);
      const __m256i names = _mm256_permutevar8x32_epi32(_mm256_srli_epi32(entry, 8), order);
      // Here the store can reach beyond the sum of the counts, because a short last step still
      // writes eight lanes. out needs seven spare slots after that sum.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + passed), names);
      passed += static_cast<std::size_t>(__builtin_popcount(mask));
    }
  }
  return passed;
}

bool processorHasAvx2() {
  // The checks run while static objects are being set up, when the runtime may not have filled in
  // its processor data yet, so it is asked to do so first.
  __builtin_cpu_init();
  // The LCS lanes count their bits with POPCNT, which every processor with
  // AVX2 has.
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
}

}  // namespace

#endif

#ifdef MATCHING_SIMD128_FORM

namespace {

// For each 4-bit mask, the byte shuffle that packs the 32-bit lanes whose
// bit is set to the front, lowest first.
struct LanePack {
  std::uint8_t bytes[16][16];
  constexpr LanePack() : bytes() {
    for (unsigned mask = 0; mask < 16; ++mask) {
      unsigned at = 0;
      for (unsigned lane = 0; lane < 4; ++lane) {
        if ((mask >> lane & 1) == 0) continue;
        // For mask 10 (lanes 1 and 3) the shuffle is bytes 4-7, then 12-15, then eight zeros.
        for (unsigned b = 0; b < 4; ++b) bytes[mask][4 * at + b] = static_cast<std::uint8_t>(4 * lane + b);
        ++at;
      }
      // A swizzle index of 16 or more gives a zero byte, so the unused lanes are stored as 0.
      for (unsigned b = 4 * at; b < 16; ++b) bytes[mask][b] = 0x80;  // zero
    }
  }
};
constexpr LanePack kLanePack;

// x <= high for unsigned 32-bit lanes.
inline v128_t atMost128(v128_t x, v128_t high) { return wasm_i32x4_eq(wasm_u32x4_min(x, high), x); }

// The window test 4 entries a step with WebAssembly's 128-bit SIMD.
std::size_t namesInWindowSimd128(const std::uint32_t* entries, const std::uint8_t* fromEnd, std::size_t count,
                                 const EntryWindow& window, std::uint32_t* out) {
  // The same guard as in the AVX2 form: the inclusive bound entryBelow - 1 must not wrap.
  if (window.entryBelow == 0) return 0;
  const v128_t lastEntry = wasm_u32x4_splat(window.entryBelow - 1);
  const v128_t positionLow = wasm_u32x4_splat(window.positionLow);
  const v128_t positionWidth = wasm_u32x4_splat(window.positionWidth);
  const v128_t fromEndLow = wasm_u32x4_splat(window.fromEndLow);
  const v128_t fromEndWidth = wasm_u32x4_splat(window.fromEndWidth);
  const v128_t lowByte = wasm_u32x4_splat(0xff);
  std::size_t passed = 0;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const v128_t entry = wasm_v128_load(entries + i);
    const v128_t end = wasm_u32x4_make(fromEnd[i], fromEnd[i + 1], fromEnd[i + 2], fromEnd[i + 3]);
    v128_t ok = atMost128(entry, lastEntry);
    ok = wasm_v128_and(ok, atMost128(wasm_i32x4_sub(wasm_v128_and(entry, lowByte), positionLow), positionWidth));
    ok = wasm_v128_and(ok, atMost128(wasm_i32x4_sub(end, fromEndLow), fromEndWidth));
    const auto mask = static_cast<unsigned>(wasm_i32x4_bitmask(ok));
    const v128_t names = wasm_u32x4_shr(entry, 8);
    // Four names are written whatever the mask; passed is at most i, so this stays within count
    // slots.
    wasm_v128_store(out + passed, wasm_i8x16_swizzle(names, wasm_v128_load(kLanePack.bytes[mask])));
    passed += static_cast<std::size_t>(__builtin_popcount(mask));
  }
  // Up to three entries remain for the portable form, which appends its names to those already
  // packed.
  return passed + namesInWindowPortable(entries + i, fromEnd + i, count - i, window, out + passed);
}

}  // namespace

#endif

namespace {

#ifdef MATCHING_AVX2_FORM
// Set once during start-up and constant afterwards. A caller that runs earlier, from another
// static initializer, reads false and gets the portable forms.
const bool kHasAvx2 = processorHasAvx2();
const bool kHasAvx512 = processorHasAvx512();
#else
// As compile-time constants these let the compiler drop the vector branches on other platforms.
constexpr bool kHasAvx2 = false;
constexpr bool kHasAvx512 = false;
#endif

}  // namespace

bool hasAvx2Form() { return kHasAvx2; }

bool hasAvx512Form() { return kHasAvx512; }

// The WebAssembly answer is fixed by the build, the x86 one by the processor that the program runs
// on.
WindowForm fastestWindowForm() {
#ifdef MATCHING_SIMD128_FORM
  return WindowForm::simd128;
#else
  return kHasAvx2 ? WindowForm::avx2 : WindowForm::portable;
#endif
}

// form is a wish, not a promise: one that the build or the processor cannot serve falls through to
// the portable code, with the same names in the same order.
std::size_t namesInWindow(WindowForm form, const std::uint32_t* entries, const std::uint8_t* fromEnd, std::size_t count,
                          const EntryWindow& window, std::uint32_t* out) {
#ifdef MATCHING_AVX2_FORM
  if (form == WindowForm::avx2 && kHasAvx2) return namesInWindowAvx2(entries, fromEnd, count, window, out);
#endif
#ifdef MATCHING_SIMD128_FORM
  if (form == WindowForm::simd128) return namesInWindowSimd128(entries, fromEnd, count, window, out);
#endif
  (void)form;
  return namesInWindowPortable(entries, fromEnd, count, window, out);
}

// Has no 128-bit WebAssembly version, so WindowForm::simd128 runs the portable loop. Callers still
// have to provide the spare room that namesInRangesAvx2 needs, as the form decides which one runs.
std::size_t namesInRanges(WindowForm form, const EntryRange* ranges, std::size_t rangeCount, std::uint32_t entryBelow,
                          std::uint32_t* out) {
#ifdef MATCHING_AVX2_FORM
  if (form == WindowForm::avx2 && kHasAvx2) return namesInRangesAvx2(ranges, rangeCount, entryBelow, out);
#endif
  (void)form;
  return namesInRangesPortable(ranges, rangeCount, entryBelow, out);
}

// Both paths read own and packed in the same layout, but the AVX2 one adds the alignment of own as
// a condition.
std::uint64_t cappedMinimaAtLeast(WindowForm form, const std::uint8_t* own, const std::uint8_t* packed,
                                  std::size_t count, unsigned least) {
#ifdef MATCHING_AVX2_FORM
  if (form == WindowForm::avx2 && kHasAvx2) return cappedMinimaAtLeastAvx2(own, packed, count, least);
#endif
  (void)form;
  return cappedMinimaAtLeastPortable(own, packed, count, least);
}

// The lengths are exact in either form, so the choice affects speed alone.
void commonLengths(WindowForm form, const std::uint64_t* masks, std::size_t n, const unsigned char* const* texts,
                   const std::size_t* sizes, std::size_t* lengths) {
#ifdef MATCHING_AVX2_FORM
  if (form == WindowForm::avx2 && kHasAvx2) {
    commonLengthsAvx2(masks, n, texts, sizes, lengths);
    return;
  }
#endif
  (void)form;
  commonLengthsPortable(masks, n, texts, sizes, lengths);
}

// Takes no form, just the best that the processor has. With AVX-512 or the portable loop the bits
// are exact; with AVX2 alone some texts below least may be marked as well, so a set bit has to be
// taken as "possibly".
std::uint64_t classCommonAtLeast(const std::uint32_t* classMasks, std::size_t n, const std::uint8_t* rows,
                                 std::size_t m, std::size_t count, unsigned least) {
#ifdef MATCHING_AVX2_FORM
  if (kHasAvx512) return classCommonAtLeastAvx512(classMasks, n, rows, m, count, least);
  if (kHasAvx2) return classLanesAvx2(classMasks, n, rows, m, count, least);
#endif
  return classCommonAtLeastPortable(classMasks, n, rows, m, count, least);
}

// The same choice for the 16-bit masks, and the same looseness when the AVX2 lanes are the ones
// that run.
std::uint64_t shortClassCommonAtLeast(const std::uint16_t* shortMasks, std::size_t n, const std::uint8_t* rows,
                                      std::size_t m, std::size_t count, unsigned least) {
#ifdef MATCHING_AVX2_FORM
  if (kHasAvx512) return shortClassCommonAtLeastAvx512(shortMasks, n, rows, m, count, least);
  if (kHasAvx2) return shortClassLanesAvx2(shortMasks, n, rows, m, count, least);
#endif
  return shortClassCommonAtLeastPortable(shortMasks, n, rows, m, count, least);
}

// Uses the AVX2 lanes even where AVX-512 is present, so the looser path can be run on such a
// processor. Without AVX2 it falls back to the exact portable form.
std::uint64_t classCommonAtLeastAvx2(const std::uint32_t* classMasks, std::size_t n, const std::uint8_t* rows,
                                     std::size_t m, std::size_t count, unsigned least) {
#ifdef MATCHING_AVX2_FORM
  if (kHasAvx2) return classLanesAvx2(classMasks, n, rows, m, count, least);
#endif
  return classCommonAtLeastPortable(classMasks, n, rows, m, count, least);
}

// The 16-bit counterpart, with the same fallback.
std::uint64_t shortClassCommonAtLeastAvx2(const std::uint16_t* shortMasks, std::size_t n, const std::uint8_t* rows,
                                          std::size_t m, std::size_t count, unsigned least) {
#ifdef MATCHING_AVX2_FORM
  if (kHasAvx2) return shortClassLanesAvx2(shortMasks, n, rows, m, count, least);
#endif
  return shortClassCommonAtLeastPortable(shortMasks, n, rows, m, count, least);
}

}  // namespace speedups
