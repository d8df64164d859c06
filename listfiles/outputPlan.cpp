#include "listfiles/outputPlan.h"

// The rules, first match wins:
//
// 1. A device, FIFO or socket is written as it is: neither a rename nor a
//    truncation may touch it.
// 2. A new name is made by a rename of a complete new file onto it, unless
//    the directory lets no name go (append-only, or a refused rename): a
//    temporary name could then never be removed, so the new file is made
//    without a name and linked at the output's name once complete, or,
//    where no such file can be made, created at the name and written. A
//    directory that takes no new file leaves no way at all.
// 3. An existing file is replaced only when a rename keeps everything it
//    is: the name is its own entry (not a symbolic link), its only one, not
//    a mount point, in a directory that lets the old name go and takes the
//    new file, and the new file gets the old one's owner, group, extended
//    attributes, flags, mode and ACL. Anything else writes it in place,
//    which keeps all of that by leaving the file itself where it is.
OutputPlan chooseOutputPlan(const OutputFacts& facts) {
  using Method = OutputMethod;
  using Reason = OutputReason;
  if (facts.node == OutputFacts::Node::other) return {Method::asIs, Reason::notRegular};
  if (facts.node == OutputFacts::Node::none) {
    const bool namesStay = facts.directoryAppendOnly || facts.renameRefused;
    const Reason why = facts.directoryAppendOnly ? Reason::appendOnlyDirectory : Reason::renameRefused;
    if (facts.newFileRefused) return {Method::fail, Reason::newFileRefused};
    if (namesStay) return {facts.noUnnamedFile ? Method::create : Method::link, why};
    return {Method::replace, Reason::newName};
  }
  const struct {
    bool holds;
    Reason reason;
  } inPlaceRules[] = {
      {facts.nameIsLink, Reason::symbolicLink},
      {facts.links > 1, Reason::hardLinks},
      {facts.mountPoint, Reason::mountPoint},
      {facts.directoryAppendOnly, Reason::appendOnlyDirectory},
      {facts.newFileRefused, Reason::newFileRefused},
      {facts.ownerNotCarried, Reason::ownerNotCarried},
      {facts.attributesNotCarried, Reason::attributesNotCarried},
      {facts.flagsNotCarried, Reason::flagsNotCarried},
      {facts.permissionsNotCarried, Reason::permissionsNotCarried},
      {facts.renameRefused, Reason::renameRefused},
  };
  for (const auto& rule : inPlaceRules) {
    if (rule.holds) return {Method::inPlace, rule.reason};
  }
  return {Method::replace, Reason::ownFile};
}
