// Times the page's engine on the workload in the current directory
// ("scrambled.txt" and "reference.txt", as bench/generate.cpp writes them),
// built natively and, by emscripten, for Node: preparing the reference list
// and answering every card name by the matching engine (as
// bench/finder.cpp), and the page's whole repair (runForPage by
// cardrestore's rules), each the best of RUNS. Prints one line:
//
//   prepare_ms=P answer_ms=A page_ms=W checksum=C
//
//   cardrestore-page-timing [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "matching/firstMatch.h"
#include "repair/cardRepair.h"
#include "web/pageRun.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string wholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string cardBytes = wholeFile("scrambled.txt");
  const std::string referenceBytes = wholeFile("reference.txt");
  const RepairRules rules(0.2675F);
  const CardListRead cards(cardBytes, rules);
  const ReferenceListRead references(referenceBytes, rules);
  const auto nameOf = [](const CardView& card) { return card.name; };
  const FirstMatchFinder::Choices full{FirstMatchFinder::Preparation::full, speedups::fastestWindowForm()};

  double prepare = 1e300;
  double answer = 1e300;
  double page = 1e300;
  std::size_t checksum = 0;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    FirstMatchFinder finder(references.names, rules.tolerance, cards.cards, nameOf, full);
    const Clock::time_point prepared = Clock::now();
    for (const CardView card : cards.cards) checksum += finder.find(card.name);
    const Clock::time_point answered = Clock::now();
    const PageOutputs out = runForPage(cardBytes, referenceBytes, "scrambled.txt", "reference.txt", PageRules{});
    const Clock::time_point done = Clock::now();
    checksum += out.repairedCards.size();
    prepare = std::min(prepare, milliseconds(start, prepared));
    answer = std::min(answer, milliseconds(prepared, answered));
    page = std::min(page, milliseconds(answered, done));
  }
  std::printf("prepare_ms=%.2f answer_ms=%.2f page_ms=%.2f checksum=%zu\n", prepare, answer, page, checksum);
  return 0;
}
