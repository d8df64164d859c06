// Times the matching engine alone on the workload in the current directory:
// preparing the reference list, and answering every card name of the list
// (a new finder per run, so that no answer is remembered from an earlier
// run; best of RUNS). Then, from one more run, the time per distinct card
// name by its kind (identical to a reference name, repaired, left alone) and
// by its length in bytes. Prints Markdown. PREPARATION (automatic, full,
// given or placed; default automatic) is how the finder prepares for the card names.
//
//   cardbench-finder [RUNS] [PREPARATION]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "listfiles/listFiles.h"
#include "matching/firstMatch.h"
#include "report/runStatus.h"
#include "runner/fileReport.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

struct Tally {
  double us = 0;
  std::size_t names = 0;
};

void printRow(const char* label, const Tally& tally) {
  const double each = tally.names != 0 ? tally.us / static_cast<double>(tally.names) : 0.0;
  std::printf("| %s | %zu | %.1f | %.2f |\n", label, tally.names, tally.us / 1000, each);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string_view how = argc > 2 ? argv[2] : "automatic";
  const auto choicesOf = [&](std::size_t cards, std::size_t references) {
    FirstMatchFinder::Choices choices = FirstMatchFinder::choicesFor(cards, references);
    if (how == "full") choices.preparation = FirstMatchFinder::Preparation::full;
    if (how == "given") choices.preparation = FirstMatchFinder::Preparation::givenNames;
    if (how == "placed") choices.preparation = FirstMatchFinder::Preparation::fullPlaced;
    return choices;
  };
  const auto nameOf = [](const CardView& card) { return card.name; };
  RunStatus status("cardbench-finder");
  CardList cards;
  ReferenceList references;
  reportRead("scrambled.txt", readCardList("scrambled.txt", cards), status);
  reportRead("reference.txt", readReferenceList("reference.txt", references), status);

  double bestPrepare = 1e300;
  double bestQueries = 1e300;
  std::size_t checksum = 0;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    FirstMatchFinder finder(references, 0.2675F, cards, nameOf, choicesOf(cards.size(), references.size()));
    const Clock::time_point prepared = Clock::now();
    for (const CardView card : cards) checksum += finder.find(card.name);
    const Clock::time_point done = Clock::now();
    bestPrepare = std::min(bestPrepare, microseconds(start, prepared));
    bestQueries = std::min(bestQueries, microseconds(prepared, done));
  }

  std::unordered_set<std::string> referenceNames;
  for (std::size_t i = 0; i < references.size(); ++i) referenceNames.emplace(references[i]);
  std::unordered_set<std::string> asked;
  Tally identical, repaired, leftAlone;
  std::map<std::size_t, Tally> byLength;  // by length / 10
  FirstMatchFinder finder(references, 0.2675F, cards, nameOf, choicesOf(cards.size(), references.size()));
  for (const CardView card : cards) {
    // The name is asked where it lives, in the card list: the finder may
    // still look at the last name it was given when it is asked the next.
    const std::string_view name = card.name;
    if (!asked.emplace(name).second) continue;
    const Clock::time_point start = Clock::now();
    const std::size_t match = finder.find(name);
    const double us = microseconds(start, Clock::now());
    Tally& kind = referenceNames.count(std::string(name)) != 0 ? identical
                  : match == FirstMatchFinder::none            ? leftAlone
                                                               : repaired;
    kind.us += us;
    ++kind.names;
    Tally& length = byLength[name.size() / 10];
    length.us += us;
    ++length.names;
  }

  std::printf(
      "Preparing %zu references: %.2f ms; %zu card names (%zu distinct): %.2f ms (best of %d; checksum %zu).\n\n",
      references.size(), bestPrepare / 1000, cards.size(), asked.size(), bestQueries / 1000, runs, checksum);
  std::printf("| distinct card names | count | ms | us each |\n|---|---:|---:|---:|\n");
  printRow("identical to a reference name", identical);
  printRow("repaired, not identical", repaired);
  printRow("left alone", leftAlone);
  for (const auto& [tens, tally] : byLength) {
    char label[48];
    std::snprintf(label, sizeof label, "%zu to %zu bytes", tens * 10, tens * 10 + 9);
    printRow(label, tally);
  }
  return 0;
}
