#include "matching/speedups.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define MATCHING_AVX2_FORM 1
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

namespace {

using WindowTest = std::size_t (*)(const std::uint32_t*, const std::uint8_t*, std::size_t, const EntryWindow&,
                                   std::uint32_t*);

#ifdef MATCHING_AVX2_FORM
const bool kHasAvx2 = processorHasAvx2();
WindowTest chosen = kHasAvx2 ? namesInWindowAvx2 : namesInWindowPortable;
#else
constexpr bool kHasAvx2 = false;
WindowTest chosen = namesInWindowPortable;
#endif

}  // namespace

bool hasAvx2Form() { return kHasAvx2; }

WindowForm windowForm() { return chosen == namesInWindowPortable ? WindowForm::portable : WindowForm::avx2; }

void useWindowForm(WindowForm form) {
#ifdef MATCHING_AVX2_FORM
  chosen = form == WindowForm::avx2 && kHasAvx2 ? namesInWindowAvx2 : namesInWindowPortable;
#else
  (void)form;
#endif
}

std::size_t namesInWindow(const std::uint32_t* entries, const std::uint8_t* fromEnd, std::size_t count,
                          const EntryWindow& window, std::uint32_t* out) {
  return chosen(entries, fromEnd, count, window, out);
}

}  // namespace speedups
