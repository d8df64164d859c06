#ifndef MATCHING_SPEEDUPS_H
#define MATCHING_SPEEDUPS_H

// The engine's few uses of processor-specific instructions, each behind a
// named helper with a portable version (<name>Portable where it is more
// than one line) that gives the same result; speedups_test.cpp checks that
// they agree. The inline helpers use only SSE2, which every x86-64
// processor has. The window test (namesInWindow), the LCS lanes
// (commonLengths) and the batched bag test (cappedMinimaAtLeast) also
// have an AVX2 form, compiled for AVX2 alone (a target attribute, not a
// build flag) and chosen once at run time where the processor has it (the
// finder's window form selects all three), so that every x86-64 build
// (the Windows .exe included) runs on any x86-64 processor; the LCS lanes
// over byte classes (classCommonAtLeast) have an AVX-512 form, chosen
// where the processor has it, and an AVX2 one (over fewer classes), chosen
// where it has AVX2 alone. A WebAssembly
// build with 128-bit SIMD (emscripten's -msimd128 -msse2, as the web page is
// built) takes the SSE2 forms through emscripten's translation of SSE2 to
// WebAssembly SIMD, and a 128-bit form of the window test; elsewhere the
// portable versions are built (the web tree's web.unit runs
// speedups_test.cpp's checks of the WebAssembly forms against them under
// Node). Nothing else in matching/ includes an intrinsics header.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MATCHING_SSE2 1
#endif

namespace speedups {

// Asks for the cache line at `address` ahead of its use; no effect on
// results.
inline void prefetch(const void* address) {
#ifdef MATCHING_SSE2
  _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#elif defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// The index of the lowest set bit of `bits`, which must not be 0.
inline int lowestSetBit(std::uint64_t bits) {
#if defined(__GNUC__)
  return __builtin_ctzll(bits);
#else
  int i = 0;
  for (; (bits & 1) == 0; bits >>= 1) ++i;
  return i;
#endif
}

// The number of set bits of `bits` (in word operations: the programs are
// built for every x86-64, which need not have a popcount instruction).
inline unsigned popcount64(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<unsigned>((bits * 0x0101010101010101ULL) >> 56);
}

// Sum over c < 32 of min(own[c], capped(c)), where capped(c) is the 4-bit
// count of class c in `packed` (the low nibble of packed[c] for c < 16, the
// high nibble of packed[c - 16] otherwise) and a count of 15 stands for "at
// least own[c]". `own` and `packed` must be 16-byte aligned.
inline unsigned sumOfCappedMinimaPortable(const std::uint8_t* own, const std::uint8_t* packed) {
  unsigned sum = 0;
  for (std::size_t c = 0; c < 32; ++c) {
    const unsigned count = c < 16 ? packed[c] & 15U : static_cast<unsigned>(packed[c - 16] >> 4);
    sum += count == 15 ? own[c] : std::min<unsigned>(own[c], count);
  }
  return sum;
}

inline unsigned sumOfCappedMinima(const std::uint8_t* own, const std::uint8_t* packed) {
#ifdef MATCHING_SSE2
  const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(packed));
  const __m128i nibble = _mm_set1_epi8(0x0f);
  __m128i lo = _mm_and_si128(bytes, nibble);
  __m128i hi = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
  lo = _mm_or_si128(lo, _mm_cmpeq_epi8(lo, nibble));  // 15 becomes 255
  hi = _mm_or_si128(hi, _mm_cmpeq_epi8(hi, nibble));
  lo = _mm_min_epu8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(own)));
  hi = _mm_min_epu8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(own + 16)));
  const __m128i sums = _mm_add_epi64(_mm_sad_epu8(lo, _mm_setzero_si128()), _mm_sad_epu8(hi, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
  return sumOfCappedMinimaPortable(own, packed);
#endif
}

// Bit c set, for c < count (at most 64), where
// sumOfCappedMinima(own, packed + 16 * c) >= least: the test of `count`
// packed counts that lie one after the other (16 bytes each, 16-byte
// aligned) at once.
inline std::uint64_t cappedMinimaAtLeastPortable(const std::uint8_t* own, const std::uint8_t* packed,
                                                 std::size_t count, unsigned least) {
  std::uint64_t atLeast = 0;
  for (std::size_t c = 0; c < count; ++c)
    atLeast |= static_cast<std::uint64_t>(sumOfCappedMinima(own, packed + 16 * c) >= least) << c;
  return atLeast;
}

// Bit i set where block[i] == c, for the 64 bytes at `block`.
inline std::uint64_t matchMask64Portable(const unsigned char* block, unsigned char c) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(block[i] == c) << i;
  return mask;
}

inline std::uint64_t matchMask64(const unsigned char* block, unsigned char c) {
#ifdef MATCHING_SSE2
  const __m128i cc = _mm_set1_epi8(static_cast<char>(c));
  const auto* p = reinterpret_cast<const __m128i*>(block);
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + part), cc)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * part);
  }
  return mask;
#else
  return matchMask64Portable(block, c);
#endif
}

// Bit i set where bytes[i] >= least (1 to 255), for the 16 bytes at
// `bytes`.
inline unsigned bytesAtLeast16Portable(const std::uint8_t* bytes, unsigned least) {
  unsigned mask = 0;
  for (unsigned i = 0; i < 16; ++i) mask |= static_cast<unsigned>(bytes[i] >= least) << i;
  return mask;
}

inline unsigned bytesAtLeast16(const std::uint8_t* bytes, unsigned least) {
#ifdef MATCHING_SSE2
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i low = _mm_set1_epi8(static_cast<char>(least));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, low), v)));
#else
  return bytesAtLeast16Portable(bytes, least);
#endif
}

// The window test of one piece of a cut over a stretch of gram index
// entries (name index << 8 | gram position): an entry passes when it lies
// below `entryBelow` (its name below a limit), its gram position q lies in
// [positionLow, positionLow + positionWidth] and its position from the end
// (name length minus q) in [fromEndLow, fromEndLow + fromEndWidth].
struct EntryWindow {
  std::uint32_t entryBelow;
  std::uint32_t positionLow, positionWidth;
  std::uint32_t fromEndLow, fromEndWidth;
};

// Writes the name (entries[i] >> 8) of each of the `count` entries that
// passes `window`, in entry order, to `out`, and returns how many passed.
// `fromEnd[i]` is the position from the end of entries[i]; `out` must have
// room for count + kWindowSlack names (the vector form writes whole blocks).
constexpr std::size_t kWindowSlack = 8;
std::size_t namesInWindowPortable(const std::uint32_t* entries, const std::uint8_t* fromEnd, std::size_t count,
                                  const EntryWindow& window, std::uint32_t* out);

// The forms of the window test.
enum class WindowForm {
  portable,
  avx2,    // 8 entries a step; only where the processor has AVX2
  simd128  // 4 entries a step; only in a WebAssembly build with SIMD, where it is the one chosen
};
// True when this build has the AVX2 form and the processor runs it.
bool hasAvx2Form();
// The fastest form here: AVX2 where hasAvx2Form(), simd128 in a
// WebAssembly build with SIMD, else portable, found once at start-up.
WindowForm fastestWindowForm();
// namesInWindowPortable's result, by `form`; a form that this build or
// processor lacks runs as the portable one.
std::size_t namesInWindow(WindowForm form, const std::uint32_t* entries, const std::uint8_t* fromEnd, std::size_t count,
                          const EntryWindow& window, std::uint32_t* out);

// The window test over ranges of entries of one length each, where a
// range's positions from the end are a range of positions: an entry of
// range r passes when it lies below `entryBelow` and its position lies in
// [ranges[r].positionLow, ranges[r].positionLow + ranges[r].positionWidth].
// Writes the name of each entry that passes, range by range in entry
// order, to `out` (room for the ranges' counts plus kWindowSlack names),
// and returns how many passed. The vector form reads up to kWindowSlack
// entries past the end of each range, which must be readable.
struct EntryRange {
  const std::uint32_t* entries;
  std::uint32_t count;
  std::uint32_t positionLow, positionWidth;
};
std::size_t namesInRangesPortable(const EntryRange* ranges, std::size_t rangeCount, std::uint32_t entryBelow,
                                  std::uint32_t* out);
// namesInRangesPortable's result, by `form` (AVX2: 8 entries a step); a
// form that this build or processor lacks (simd128 included) runs as the
// portable one.
std::size_t namesInRanges(WindowForm form, const EntryRange* ranges, std::size_t rangeCount, std::uint32_t entryBelow,
                          std::uint32_t* out);

// The lengths of the longest common subsequences of a pattern of n bytes
// (1 to 64) with each of kCommonLanes texts, by the bit-parallel algorithm
// of Allison and Dix ("A bit-string longest-common-subsequence algorithm",
// Information Processing Letters 23, 1986) in Hyyro's form: V holds a 0 for
// each row where the LCS grows, so the LCS is the number of 0s in its low n
// bits. V starts as all 1s, and the bits of rows n and above stay 1 (a
// carry out of row n - 1 runs through them and out; the other term keeps
// them), so no step needs a mask of the rows. masks[c] has bit i set where
// byte i of the pattern is c and no bit at n or above. lengths[l] gets the
// LCS of texts[l] (of sizes[l] bytes, any length). The texts are stepped side
// by side: scalar in the portable form, eight 32-bit lanes (n up to 32) or
// two vectors of four 64-bit lanes in the AVX2 form.
constexpr std::size_t kCommonLanes = 8;
// cappedMinimaAtLeastPortable's result, by `form` (the AVX2 form takes two
// packed counts a step, eight where every own count is at most 15).
std::uint64_t cappedMinimaAtLeast(WindowForm form, const std::uint8_t* own, const std::uint8_t* packed,
                                  std::size_t count, unsigned least);
void commonLengthsPortable(const std::uint64_t* masks, std::size_t n, const unsigned char* const* texts,
                           const std::size_t* sizes, std::size_t* lengths);
// commonLengthsPortable's result, by `form` (the window test's form, which
// selects this one too); a form that this build or processor lacks runs as
// the portable one.
void commonLengths(WindowForm form, const std::uint64_t* masks, std::size_t n, const unsigned char* const* texts,
                   const std::size_t* sizes, std::size_t* lengths);

// The LCS lanes over byte classes, for up to kClassLanes texts of one
// length m at once: bit l set, for l < count, where the LCS of a pattern
// of n bytes (1 to 32) with text l is at least `least`, both read as
// strings of classes. `rows` holds m rows of kClassLanes bytes, row j the
// class (0 to 63) of byte j of each text (lanes at count and above are
// read, not reported); the classes are taken modulo 32, and classMasks[c]
// has bit i set where byte i of the pattern is of class c modulo 32, no bit
// at n or above. A common subsequence of bytes is one of classes, so this
// LCS is never below that of the bytes.
constexpr std::size_t kClassLanes = 64;
std::uint64_t classCommonAtLeastPortable(const std::uint32_t* classMasks, std::size_t n, const std::uint8_t* rows,
                                         std::size_t m, std::size_t count, unsigned least);
// The same for a pattern of at most 16 bytes, the 64 classes apart:
// shortMasks[c] has bit i set where byte i of the pattern is of class c.
std::uint64_t shortClassCommonAtLeastPortable(const std::uint16_t* shortMasks, std::size_t n, const std::uint8_t* rows,
                                              std::size_t m, std::size_t count, unsigned least);
// True when this build has the AVX-512 forms of the class lanes and the
// processor runs them (AVX-512 F and BW with the population count of F).
bool hasAvx512Form();
// The portable forms' results: in four vectors of sixteen 32-bit lanes, or
// two of thirty-two 16-bit lanes, where hasAvx512Form(); else, where
// hasAvx2Form(), the AVX2 forms below; else the portable forms (slower
// than the bag test: the nearest search takes these only with a vector
// form).
std::uint64_t classCommonAtLeast(const std::uint32_t* classMasks, std::size_t n, const std::uint8_t* rows,
                                 std::size_t m, std::size_t count, unsigned least);
std::uint64_t shortClassCommonAtLeast(const std::uint16_t* shortMasks, std::size_t n, const std::uint8_t* rows,
                                      std::size_t m, std::size_t count, unsigned least);
// The AVX2 forms: the same over the classes modulo 16 (the masks of the
// classes that are the same modulo 16 joined), a weaker bound, still never
// below the LCS of the bytes; eight vectors of eight 32-bit lanes, or four
// of sixteen 16-bit lanes, each lane's mask picked byte by byte with one
// PSHUFB a byte (16 classes: a table of 16 bytes). Where hasAvx2Form() is
// false, the portable forms.
std::uint64_t classCommonAtLeastAvx2(const std::uint32_t* classMasks, std::size_t n, const std::uint8_t* rows,
                                     std::size_t m, std::size_t count, unsigned least);
std::uint64_t shortClassCommonAtLeastAvx2(const std::uint16_t* shortMasks, std::size_t n, const std::uint8_t* rows,
                                          std::size_t m, std::size_t count, unsigned least);

}  // namespace speedups

#endif
