#ifndef TESTS_SUPPORT_REPLACEMENTFILEPEER_H
#define TESTS_SUPPORT_REPLACEMENTFILEPEER_H

#include "listfiles/outputPlan.h"
#include "listfiles/replacementFile.h"

// How a ReplacementFile carries out its write, for the tests of the ways
// and their fallbacks; the drivers need only the outcome of a write.
struct ReplacementFilePeer {
  static OutputPlan plan(const ReplacementFile& file) { return file.plan; }
};

#endif
