#include "listfiles/outputPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Method = OutputMethod;
using Reason = OutputReason;
using Node = OutputFacts::Node;

OutputFacts existingFile() {
  OutputFacts facts;
  facts.node = Node::regular;
  return facts;
}

}  // namespace

// Every plan and every fallback, each from the facts that decide it; where
// facts meet, the first rule in outputPlan.cpp wins.
TEST(OutputPlan, EachFactDecidesItsFallback) {
  const struct {
    const char* what;
    std::function<void(OutputFacts&)> facts;
    OutputPlan plan;
  } cases[] = {
      {"a new name", [](OutputFacts& f) { f.node = Node::none; }, {Method::replace, Reason::newName}},
      {"a file of its own", [](OutputFacts&) {}, {Method::replace, Reason::ownFile}},
      {"a device or FIFO", [](OutputFacts& f) { f.node = Node::other; }, {Method::asIs, Reason::notRegular}},
      {"a device through a link",
       [](OutputFacts& f) { f.node = Node::other, f.nameIsLink = true; },
       {Method::asIs, Reason::notRegular}},
      {"a FIFO on a mount point in an append-only directory",
       [](OutputFacts& f) { f.node = Node::other, f.mountPoint = true, f.directoryAppendOnly = true; },
       {Method::asIs, Reason::notRegular}},
      {"a symbolic link", [](OutputFacts& f) { f.nameIsLink = true; }, {Method::inPlace, Reason::symbolicLink}},
      {"a hard link", [](OutputFacts& f) { f.links = 2; }, {Method::inPlace, Reason::hardLinks}},
      {"a mount point", [](OutputFacts& f) { f.mountPoint = true; }, {Method::inPlace, Reason::mountPoint}},
      {"in an append-only directory",
       [](OutputFacts& f) { f.directoryAppendOnly = true; },
       {Method::inPlace, Reason::appendOnlyDirectory}},
      {"the directory takes no new file",
       [](OutputFacts& f) { f.newFileRefused = true; },
       {Method::inPlace, Reason::newFileRefused}},
      {"the owner cannot be given",
       [](OutputFacts& f) { f.ownerNotCarried = true; },
       {Method::inPlace, Reason::ownerNotCarried}},
      {"the attributes cannot be given",
       [](OutputFacts& f) { f.attributesNotCarried = true; },
       {Method::inPlace, Reason::attributesNotCarried}},
      {"the flags cannot be given",
       [](OutputFacts& f) { f.flagsNotCarried = true; },
       {Method::inPlace, Reason::flagsNotCarried}},
      {"the mode cannot be given",
       [](OutputFacts& f) { f.permissionsNotCarried = true; },
       {Method::inPlace, Reason::permissionsNotCarried}},
      {"the rename was refused",
       [](OutputFacts& f) { f.renameRefused = true; },
       {Method::inPlace, Reason::renameRefused}},
      {"a file without unnamed files is still replaced",
       [](OutputFacts& f) { f.noUnnamedFile = true; },
       {Method::replace, Reason::ownFile}},
      {"a link with other names: the link decides",
       [](OutputFacts& f) { f.nameIsLink = true, f.links = 3; },
       {Method::inPlace, Reason::symbolicLink}},
      {"a hard-linked mount point: the links decide",
       [](OutputFacts& f) { f.links = 2, f.mountPoint = true; },
       {Method::inPlace, Reason::hardLinks}},
      {"a new name in an append-only directory",
       [](OutputFacts& f) { f.node = Node::none, f.directoryAppendOnly = true; },
       {Method::link, Reason::appendOnlyDirectory}},
      {"... where no unnamed file can be made",
       [](OutputFacts& f) { f.node = Node::none, f.directoryAppendOnly = true, f.noUnnamedFile = true; },
       {Method::create, Reason::appendOnlyDirectory}},
      {"a new name whose rename was refused",
       [](OutputFacts& f) { f.node = Node::none, f.renameRefused = true; },
       {Method::link, Reason::renameRefused}},
      {"... where no unnamed file can be made",
       [](OutputFacts& f) { f.node = Node::none, f.renameRefused = true, f.noUnnamedFile = true; },
       {Method::create, Reason::renameRefused}},
      {"a new name in a directory that takes no new file",
       [](OutputFacts& f) { f.node = Node::none, f.newFileRefused = true; },
       {Method::fail, Reason::newFileRefused}},
      {"... append-only too",
       [](OutputFacts& f) { f.node = Node::none, f.newFileRefused = true, f.directoryAppendOnly = true; },
       {Method::fail, Reason::newFileRefused}},
  };
  for (const auto& c : cases) {
    OutputFacts facts = existingFile();
    c.facts(facts);
    const OutputPlan plan = chooseOutputPlan(facts);
    EXPECT_EQ(static_cast<int>(c.plan.method), static_cast<int>(plan.method)) << c.what;
    EXPECT_EQ(static_cast<int>(c.plan.reason), static_cast<int>(plan.reason)) << c.what;
  }
}
