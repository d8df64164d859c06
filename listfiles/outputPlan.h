#ifndef LISTFILES_OUTPUTPLAN_H
#define LISTFILES_OUTPUTPLAN_H

// How an output gets its new contents, decided from what is known about its
// name. The facts are gathered before any new file exists (what the name
// leads to, its links, whether it is a mount point, whether its directory
// lets names go) and completed on the way (whether the directory takes a
// new file, whether the new file can be made what the old one is, whether
// the rename was refused); each new fact is decided on again, and a
// fallback only ever goes from replacing towards writing in place.
struct OutputFacts {
  enum class Node {
    none,     // the name leads to nothing yet
    regular,  // a regular file
    other,    // a device, FIFO or socket
  };
  Node node = Node::none;
  bool nameIsLink = false;           // the name is a symbolic link to the node
  unsigned long links = 1;           // the node's names
  bool mountPoint = false;           // the name is a mount point
  bool directoryAppendOnly = false;  // the directory takes new names but lets none go
  // Learnt on the way.
  bool newFileRefused = false;         // the directory takes no new file from this user
  bool noUnnamedFile = false;          // no file without a name can be made there
  bool ownerNotCarried = false;        // the new file cannot get the old owner or group
  bool attributesNotCarried = false;   // ... its extended attributes
  bool flagsNotCarried = false;        // ... its file flags
  bool permissionsNotCarried = false;  // ... its mode and ACL exactly
  bool renameRefused = false;          // a rename onto the name failed (EPERM, EBUSY, EXDEV)

  // How many of the facts learnt on the way hold: a fallback learns one
  // more, so that a write never falls back more often than there are such
  // facts.
  int learnt() const {
    return int{newFileRefused} + int{noUnnamedFile} + int{ownerNotCarried} + int{attributesNotCarried} +
           int{flagsNotCarried} + int{permissionsNotCarried} + int{renameRefused};
  }
  static constexpr int kLearnable = 7;
};

enum class OutputMethod {
  replace,  // a new file, complete and flushed, renamed over the name
  link,     // a new file without a name, complete and flushed, linked at the new name
  inPlace,  // the existing file written over and cut to its new length
  create,   // a new file made at its name once its contents are all there, and written as in place
  asIs,     // a device, FIFO or socket written to as it is
  fail,     // none: the output fails with the refusal met on the way
};

// Why that method: the fact that decided it.
enum class OutputReason {
  newName,
  ownFile,
  notRegular,
  symbolicLink,
  hardLinks,
  mountPoint,
  appendOnlyDirectory,
  newFileRefused,
  ownerNotCarried,
  attributesNotCarried,
  flagsNotCarried,
  permissionsNotCarried,
  renameRefused,
};

struct OutputPlan {
  OutputMethod method;
  OutputReason reason;
};

// A pure function of the facts; see outputPlan.cpp for the order of the
// rules.
OutputPlan chooseOutputPlan(const OutputFacts& facts);

#endif
