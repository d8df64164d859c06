#ifndef TESTS_SUPPORT_FIRSTMATCHFINDERPEER_H
#define TESTS_SUPPORT_FIRSTMATCHFINDERPEER_H

#include "matching/firstMatch.h"

// Which of its two preparations a FirstMatchFinder has built so far, for
// the tests of its decision; the programs need only its answers.
struct FirstMatchFinderPeer {
  static bool builtGivenNames(const FirstMatchFinder& finder) { return finder.given != nullptr; }
  static bool builtFull(const FirstMatchFinder& finder) { return finder.full != nullptr; }
};

#endif
