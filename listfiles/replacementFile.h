#ifndef LISTFILES_REPLACEMENTFILE_H
#define LISTFILES_REPLACEMENTFILE_H

#include <string>
#include <string_view>

#include "listfiles/outputFileSystem.h"
#include "listfiles/outputPlan.h"

// A new version of a file, written so that the file stays what it was in
// every other respect. The destination name is opened as a plain write
// opens it (platform::openOutputNode): by the system's own lookup, with
// every check of an open that may create, so that whatever the system
// refuses to a plain write fails here. What it finds, and what is learnt on
// the way, decides how the new contents get there (chooseOutputPlan in
// outputPlan.h has the rules):
//
// - Replaced: a name that is itself a regular file with no other name, or a
//   name not taken yet. The new contents go into a new file beside it,
//   which takes the old file's owner, group, permission bits, access ACL,
//   extended attributes and file flags, and is renamed over the name only
//   once it is complete and flushed. Until then the old file keeps its
//   contents; a failure, or destruction before commit(), leaves no file of
//   its own behind.
// - Made at its name: a name not taken yet in a directory that lets no
//   name go (append-only, or a refused rename). A file without a name is
//   linked there once complete; where none can be made, the contents wait
//   in memory and commit() only then creates the name and writes it as in
//   place (createAndWrite() says which failures can still leave the name).
// - Written in place: a symbolic link (the file it leads to is written), a
//   file with several names, a mount point, a file in a directory that lets
//   no name go (append-only) or takes no new file, a file whose owner,
//   attributes, flags or mode a new file cannot be given, and a file whose
//   rename was refused. The contents wait in memory until commit(), which
//   holds the file against other runs (lockForWriting), takes the room for
//   the new contents first (a full disk then fails with the old contents
//   intact), then, with interrupts held, writes them over the old bytes and
//   cuts the file to its new length. Only a failure after that first byte
//   (an I/O error, SIGKILL, a crash) can leave it part-written, and then
//   leftIncomplete() says so.
// - Written as it is: a device, FIFO or socket, never truncated or replaced.
//
// A replacement's new contents go, where the file system allows it (Linux,
// O_TMPFILE), into a file without a name in the destination's directory,
// which vanishes with the process however it ends. commit() flushes it,
// gives it a temporary name, renames that over the destination at once and
// only then closes it, with interrupts held back from the link to the
// rename: only SIGKILL or a crash in those few system calls can leave the
// temporary name behind. Elsewhere the new contents go into a named
// temporary file, readable by its owner alone until it is complete, which
// an interrupt removes (see platform::removeTemporariesOnInterrupt). Either
// temporary name is temporaryName(): hidden, and never an output's name.
// After the rename the directory is flushed, so that the new file survives
// a power cut.
class ReplacementFile {
 public:
  // Where the new contents of a replacement wait for commit().
  enum class Temporary {
    unnamedWherePossible,  // a file without a name where it can be made, else a named one
    named,                 // always a named temporary file
  };

  using Method = OutputMethod;

  // The temporary name for a replacement of `destination`, in the same
  // directory: ".<name>.<number>.tmp", with <number> six digits and <name>
  // cut short where the whole would pass the file-name limit of 255 bytes.
  static std::string temporaryName(const std::string& destination, unsigned number);

  explicit ReplacementFile(std::string destinationName, Temporary temporaryKind = Temporary::unnamedWherePossible,
                           OutputFileSystem& fileSystem = systemFileSystem());
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Opens the destination and makes ready to write: creates the new file of
  // a replacement, or holds a file to be written in place against other
  // runs. A name that is to be made where it stands is made only by
  // commit(). Returns 0 or an errno value.
  int open();
  // Appends bytes. Returns 0 or the errno value of the first failed write;
  // after a failure further writes do nothing.
  int write(std::string_view bytes);
  // Finishes the file: a replacement is flushed and renamed over the
  // destination, whose directory is then flushed; a file written in place
  // gets its new contents and is flushed. Returns 0 or an errno value.
  int commit();

  // True when the replacement takes the place of an existing file, which
  // then needs room on the disk beside its new contents.
  bool replacesExistingFile() const { return plan.method == Method::replace && facts.node != OutputFacts::Node::none; }
  // True when commit() failed only at flushing the directory: the file was
  // replaced, but the rename may not survive a power cut.
  bool replacedButDirectoryNotFlushed() const { return directoryNotFlushed; }
  // True when a write in place failed after the file had begun to change:
  // its old contents are gone and its new ones are not whole.
  bool leftIncomplete() const { return incomplete; }
  // True when open() gave up on a lock that another process held on the
  // file for longer than platform::kLockWaitSeconds.
  bool lockedElsewhere() const { return lockTimedOut; }
  // The set-user-ID and set-group-ID bits (platform::kSetUserIdBit,
  // kSetGroupIdBit) that the system cleared on a file written in place and
  // the user may not set again; 0 for none.
  unsigned long setIdBitsLost() const { return setIdLost; }
  // True when the open replacement is held in a file without a name.
  bool unnamed() const { return file >= 0 && temporary.empty() && newFileMethod(); }

 private:
  // Tests look at the plan that open(), and commit() where a rename was
  // refused, settled on (tests/support/replacementFilePeer.h).
  friend struct ReplacementFilePeer;

  bool newFileMethod() const { return plan.method == Method::replace || plan.method == Method::link; }
  int gather();
  int settle();
  int createNewFile();
  int carryOver();
  int carryFlags();
  int writeInPlace();
  int createAndWrite();
  int writePending();
  int finishNewFile();
  int replaceFromNamed();
  int replaceFromUnnamed();
  int readBack();
  void discardNewFile();
  void discard();

  std::string destination;
  Temporary kind;
  OutputFileSystem& fs;
  OutputFacts facts;
  OutputPlan plan{Method::replace, OutputReason::newName};
  int existing = -1;  // the file the destination leads to
  unsigned long existingMode = 0;
  std::string temporary;  // the new file's temporary name, while it has one
  int registration = -1;  // its registration for removal by an interrupt
  int file = -1;          // the new file of a replacement, or the file written as it is
  std::string pending;    // the contents of a write in place, until commit()
  int error = 0;
  int refusal = 0;  // what the directory answered to a new file
  bool directoryNotFlushed = false;
  bool incomplete = false;
  bool lockTimedOut = false;
  bool nameTakenMeanwhile = false;  // a name to be made at commit() was there already
  unsigned long setIdLost = 0;
};

#endif
