#include "matching/speedups.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define MATCHING_AVX2_FORM 1
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#define MATCHING_SIMD128_FORM 1
#endif

namespace speedups {

std::size_t namesInWindowPortable(const std::uint32_t* entries, const std::uint8_t* fromEnd, std::size_t count,
                                  const EntryWindow& window, std::uint32_t* out) {
  std::size_t passed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Branch-free: whether an entry passes is unpredictable. Unsigned
    // differences make each range one compare.
    const std::uint32_t entry = entries[i];
    const bool ok = static_cast<unsigned>(entry < window.entryBelow) &
                    static_cast<unsigned>((entry & 0xff) - window.positionLow <= window.positionWidth) &
                    static_cast<unsigned>(fromEnd[i] - window.fromEndLow <= window.fromEndWidth);
    out[passed] = entry >> 8;
    passed += ok ? 1 : 0;
  }
  return passed;
}

#ifdef MATCHING_AVX2_FORM

namespace {

// For each 8-bit mask, the lanes whose bit is set, lowest first, 3 bits a
// lane: the permutation that packs the passing lanes to the front.
struct PackOrder {
  std::uint32_t lanes[256];
  constexpr PackOrder() : lanes() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      std::uint32_t order = 0;
      unsigned at = 0;
      for (unsigned lane = 0; lane < 8; ++lane)
        if ((mask >> lane & 1) != 0) order |= lane << (3 * at++);
      lanes[mask] = order;
    }
  }
};
constexpr PackOrder kPackOrder;

// x <= high for unsigned 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i atMost(__m256i x, __m256i high) {
  return _mm256_cmpeq_epi32(_mm256_min_epu32(x, high), x);
}

__attribute__((target("avx2"))) std::size_t namesInWindowAvx2(const std::uint32_t* entries, const std::uint8_t* fromEnd,
                                                              std::size_t count, const EntryWindow& window,
                                                              std::uint32_t* out) {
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
    const __m256i end = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fromEnd + i)));
    const __m256i position = _mm256_and_si256(entry, lowByte);
    __m256i ok = atMost(entry, lastEntry);
    ok = _mm256_and_si256(ok, atMost(_mm256_sub_epi32(position, positionLow), positionWidth));
    ok = _mm256_and_si256(ok, atMost(_mm256_sub_epi32(end, fromEndLow), fromEndWidth));
    const auto mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
    const __m256i order = _mm256_and_si256(
        _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(kPackOrder.lanes[mask])), laneShifts), seven);
    const __m256i names = _mm256_permutevar8x32_epi32(_mm256_srli_epi32(entry, 8), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + passed), names);
    passed += static_cast<std::size_t>(__builtin_popcount(mask));
  }
  return passed + namesInWindowPortable(entries + i, fromEnd + i, count - i, window, out + passed);
}

bool processorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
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
        for (unsigned b = 0; b < 4; ++b) bytes[mask][4 * at + b] = static_cast<std::uint8_t>(4 * lane + b);
        ++at;
      }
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
    wasm_v128_store(out + passed, wasm_i8x16_swizzle(names, wasm_v128_load(kLanePack.bytes[mask])));
    passed += static_cast<std::size_t>(__builtin_popcount(mask));
  }
  return passed + namesInWindowPortable(entries + i, fromEnd + i, count - i, window, out + passed);
}

}  // namespace

#endif

namespace {

#ifdef MATCHING_AVX2_FORM
const bool kHasAvx2 = processorHasAvx2();
#else
constexpr bool kHasAvx2 = false;
#endif

}  // namespace

bool hasAvx2Form() { return kHasAvx2; }

WindowForm fastestWindowForm() {
#ifdef MATCHING_SIMD128_FORM
  return WindowForm::simd128;
#else
  return kHasAvx2 ? WindowForm::avx2 : WindowForm::portable;
#endif
}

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

}  // namespace speedups
