#include "repair/outputRule.h"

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
  const InputFiles inputs{"cards.txt", "names.txt"};
  for (const Case& c : cases) {
    RunStatus status("cardrestore");
    status.noteInput("cards.txt", c.cardsComplete);
    status.noteInput("names.txt", c.namesComplete);
    status.noteInput("other.txt", false);
    EXPECT_EQ(c.repaired, mayReplace(Output::repairedCards, inputs, status)) << c.cardsComplete << c.namesComplete;
    EXPECT_EQ(c.echo, mayReplace(Output::echo, inputs, status)) << c.cardsComplete << c.namesComplete;
  }
  RunStatus fresh("cardrestore");
  EXPECT_TRUE(mayReplace(Output::repairedCards, inputs, fresh));
}
