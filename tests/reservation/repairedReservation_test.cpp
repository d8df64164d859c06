// The repaired cards' room is taken once, at its exact size: the repair pass
// counts the bytes of every repaired card before it appends any
// (matching/repairPass.h), so that the list's buffer is never grown by
// doubling, which would hold the old and the new buffer together. This
// binary replaces the global operator new to see each allocation the pass
// makes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "cards/Cards.h"
#include "cards/cardList.h"
#include "cards/referenceList.h"
#include "matching/repairPass.h"
#include "tests/support/lists.h"

namespace {

bool recording = false;
std::size_t recorded[1 << 16];
std::size_t recordedCount = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (recording && recordedCount < std::size(recorded)) recorded[recordedCount++] = size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC 12 inlines these into gtest's test factory beside its own idea of
// operator new and then warns that malloc's memory goes to free, which is
// what this pair does on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// The bytes a card held as fields takes in the list's buffer, by the plain
// rule: each field after its length, 7 bits a byte.
std::size_t fieldBytes(std::size_t length) {
  std::size_t lengthBytes = 1;
  for (std::size_t rest = length; rest >= 0x80; rest >>= 7) ++lengthBytes;
  return lengthBytes + length;
}

}  // namespace

TEST(RepairedReservation, TheRepairedCardsTakeTheirExactRoomOnce) {
  // 300 cards, 200 of them repaired, each with a long mana field, so that
  // the repaired cards' buffer is by far the largest thing the pass
  // allocates (its finder indexes three short names).
  CardList cards;
  std::size_t expected = 0;
  for (int i = 0; i < 300; ++i) {
    Cards card;
    const bool repaired = i % 3 != 2;
    card.setName(repaired ? "Lanterm" : "Unlisted Wanderer");
    card.setMana(std::string(4000 + i, 'm'));
    card.setCmc(std::to_string(i));
    card.setCount("1");
    appendCard(cards, card);
    if (repaired) {
      expected += fieldBytes(7) + fieldBytes(card.getMana().size()) + fieldBytes(card.getCmc().size()) + fieldBytes(0) +
                  fieldBytes(1);
    }
  }
  const ReferenceList references = referenceListOf({"Stone Bridge", "Lantern", "Lanterns"});
  CardList repaired;

  recordedCount = 0;
  recording = true;
  repairCards(cards, references, 0.2675F, repaired, [](std::size_t, const CardView&, std::size_t) {});
  recording = false;

  ASSERT_EQ(200U, repaired.size());
  EXPECT_EQ("Lantern", repaired[199].name);
  // One allocation of the buffer (a string's room and its terminating
  // NUL), none larger or close to it, and so no growth.
  std::size_t large = 0;
  for (std::size_t i = 0; i < recordedCount; ++i) {
    if (recorded[i] < expected / 4) continue;
    ++large;
    EXPECT_EQ(expected + 1, recorded[i]) << "allocation " << i;
  }
  EXPECT_EQ(1U, large);
}
