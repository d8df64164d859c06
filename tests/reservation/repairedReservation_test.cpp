// The repaired cards copy no field, and their room is taken once, at its
// exact size: the repair pass counts the repaired cards before it appends
// any (matching/repairPass.h), so that their array is never grown by
// doubling, which would hold the old and the new array together. This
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
#include "cards/repairedCards.h"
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

TEST(RepairedReservation, TheRepairedCardsCopyNoFieldAndTakeTheirRoomOnce) {
  // 300 cards, 200 of them repaired, each with a long mana field, so that
  // a copy of the repaired cards' fields would be by far the largest thing
  // the pass allocates (its finder indexes three short names).
  CardList cards;
  std::size_t fieldBytes = 0;
  for (int i = 0; i < 300; ++i) {
    Cards card;
    const bool repaired = i % 3 != 2;
    card.setName(repaired ? "Lanterm" : "Unlisted Wanderer");
    card.setMana(std::string(4000 + i, 'm'));
    card.setCmc(std::to_string(i));
    card.setCount("1");
    appendCard(cards, card);
    if (repaired) fieldBytes += card.getMana().size();
  }
  const ReferenceList references = referenceListOf({"Stone Bridge", "Lantern", "Lanterns"});
  RepairedCards repaired;
  repaired.useLists(cards, references);

  recordedCount = 0;
  recording = true;
  repairCards(cards, references, 0.2675F, repaired, [](std::size_t, const CardView&, std::size_t) {});
  recording = false;

  ASSERT_EQ(200U, repaired.size());
  EXPECT_EQ("Lantern", repaired[199].name);
  EXPECT_EQ(std::string(4000 + 298, 'm'), repaired[199].mana);
  // Nothing near the size of the repaired fields is allocated, and the
  // array of the 200 cards (two indices each) is allocated once, at its
  // exact size.
  std::size_t arrays = 0;
  for (std::size_t i = 0; i < recordedCount; ++i) {
    EXPECT_LT(recorded[i], fieldBytes / 4) << "allocation " << i;
    if (recorded[i] == 200 * 2 * sizeof(std::size_t)) ++arrays;
  }
  EXPECT_EQ(1U, arrays);
}
