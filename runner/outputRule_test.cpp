#include "runner/outputRule.h"

#include <gtest/gtest.h>

// The repaired cards need both inputs read completely, the echo only the
// card list; an input not read (yet) does not hold an output back.
TEST(OutputRule, AnOutputWaitsForEveryInputItIsMadeFrom) {
  struct Case {
    bool cardsComplete, namesComplete, repaired, echo;
  };
  const Case cases[] = {
      {true, true, true, true},
      {true, false, false, true},
      {false, true, false, false},
      {false, false, false, false},
  };
  for (const Case& c : cases) {
    const InputsRead read{c.cardsComplete, c.namesComplete};
    EXPECT_EQ(c.repaired, mayReplace(Output::repairedCards, read)) << c.cardsComplete << c.namesComplete;
    EXPECT_EQ(c.echo, mayReplace(Output::echo, read)) << c.cardsComplete << c.namesComplete;
  }
  EXPECT_TRUE(mayReplace(Output::repairedCards, InputsRead{}));
}
