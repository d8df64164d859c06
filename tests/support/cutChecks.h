#ifndef TESTS_SUPPORT_CUTCHECKS_H
#define TESTS_SUPPORT_CUTCHECKS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "matching/preparedReferences.h"

// A plan's cut of `name` for up to k edits: k + 1 pieces, each starting
// where the one before ends, that together cover the whole name.
inline void expectCutCoversName(const NamePlan& plan, std::size_t k, const std::string& name) {
  ASSERT_EQ(k + 1, plan.cut->size()) << name;
  std::size_t next = 0;
  for (const Piece& piece : *plan.cut) {
    EXPECT_EQ(next, piece.start) << name;
    next += piece.length;
  }
  EXPECT_EQ(name.size(), next) << name;
}

#endif
