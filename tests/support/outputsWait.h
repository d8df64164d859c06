#ifndef TESTS_SUPPORT_OUTPUTSWAIT_H
#define TESTS_SUPPORT_OUTPUTSWAIT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratchDir.h"
#include "tests/support/writtenForm.h"

// What one run of a driver gave: whether it failed, and its console.
struct DriverRun {
  bool failed;
  std::string out;
  std::string err;
};

// The rule that every driver keeps, as one table for the three: the
// repaired cards are made from both inputs, the echo `echo` from the card
// list alone; each is written only when those were read completely, and is
// otherwise left as it was, or not created. `run` runs the driver in the
// current directory on "scrambled.txt" and "reference.txt"; `console` is
// what it prints, given whether the card list was read. An input that
// cannot be read is a directory.
inline void expectEachOutputWaitsForItsInputs(const std::function<DriverRun()>& run, const std::string& echo,
                                              const std::function<std::string(bool cardsRead)>& console) {
  using Files = std::map<std::string, std::string>;
  const std::string cards = "Latnern|1|2|Artifact|3\n";  // its own written form
  struct Case {
    bool cardsRead, namesRead, olderOutputs;
  };
  const Case cases[] = {
      {false, true, true}, {true, false, true}, {false, false, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    ScratchDir dir;
    Files want;
    if (c.cardsRead) want["scrambled.txt"] = cards;
    if (c.namesRead) want["reference.txt"] = "Lantern\n";
    if (!c.cardsRead) std::filesystem::create_directory("scrambled.txt");
    if (!c.namesRead) std::filesystem::create_directory("reference.txt");
    if (c.olderOutputs) {
      want["repairedCards.txt"] = "older repaired cards\n";
      want[echo] = "older echo\n";
    }
    for (const auto& [name, bytes] : want) writeFile(name, bytes);
    if (c.cardsRead) want[echo] = asWritten(cards);

    const DriverRun result = run();

    const std::string where = testing::PrintToString(std::vector<bool>{c.cardsRead, c.namesRead, c.olderOutputs});
    EXPECT_TRUE(result.failed) << where;
    EXPECT_EQ(console(c.cardsRead), result.out) << where;
    const int failures = (c.cardsRead ? 0 : 1) + (c.namesRead ? 0 : 1);
    EXPECT_EQ(failures, std::count(result.err.begin(), result.err.end(), '\n')) << where << result.err;
    EXPECT_EQ(want, filesIn(".")) << where;
  }
}

#endif
