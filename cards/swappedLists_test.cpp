#include "cards/swappedLists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kStart = "no card was repaired, and the two lists look swapped: ";
const std::string kNoFields = "no line of cards.txt has fields after the name (name|mana|cmc|type|count)";
const std::string kBars = "most lines of names.txt hold '|', as card lines do";

}  // namespace

// Each way a run's lists can look given the wrong way round, and the runs
// that look right or say nothing either way.
TEST(SwappedListsWarning, NoCardRepairedAndListsThatLookSwapped) {
  struct Case {
    const char* cards;
    const char* names;
    std::size_t repaired;
    std::string warning;  // empty: none
  };
  const Case cases[] = {
      // Swapped: names as the cards, cards as the names.
      {"Lantern\nStone Bridge\n", "Lanterm|3|1|Artifact|2\nStone Brigde|{1}|1|Land|1\n", 0,
       kStart + kNoFields + " and " + kBars},
      // Each sign alone.
      {"Lanterm|3|1|Artifact|2\n", "Lantern|3|1|Artifact|2\nx|y\nStone Bridge\n", 0, kStart + kBars},
      {"Lantern\n|Stone Bridge|\n\n", "Xyz\n", 0, kStart + kNoFields},
      // Not most names: half of them is not enough.
      {"Lanterm|3|1|Artifact|2\n", "a|b\nLantern\n", 0, ""},
      // A card was repaired: the lists worked, whatever they look like.
      {"Lantern\n", "Lantern|3\nLantern\nx|y\n", 1, ""},
      // Lists that look right, nothing repaired.
      {"Lanterm|3|1|Artifact|2\n", "Stone Bridge\n", 0, ""},
      // Empty lists are reported as such, not as swapped.
      {"", "a|b\n", 0, ""},
      {"Lantern\n", "", 0, ""},
      // Cards without names have nothing to repair.
      {"\n\n", "Lantern\n", 0, ""},
  };
  for (const Case& c : cases) {
    CardList cards;
    cards.appendLines(c.cards, false);
    ReferenceList names;
    names.appendLines(c.names, false);
    const std::optional<std::string> warning =
        swappedListsWarning(cards, names, c.repaired, "cards.txt", "names.txt");
    EXPECT_EQ(c.warning, warning.value_or("")) << c.cards << " / " << c.names;
    EXPECT_EQ(!c.warning.empty(), warning.has_value()) << c.cards << " / " << c.names;
  }
}
