#ifndef LISTFILES_REPLACEMENTFILE_H
#define LISTFILES_REPLACEMENTFILE_H

#include <string>
#include <string_view>

#include "listfiles/outputFileSystem.h"
#include "listfiles/outputPlan.h"

// A new version of a file, written so that the file stays what it was in
// every other respect: the destination name holds its old bytes or all of
// its new ones, never a mixture, except where replacementFile.cpp says. The
// order of the steps, and why each comes where it does, is stated once at
// the top of replacementFile.cpp; outputPlan.h has the rules that choose
// between replacing the file, writing it in place and writing it as it is.
// Every system call goes through `fileSystem`.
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
  // True when a write in place failed after a byte of the old file had been
  // written over: its old contents are gone and its new ones are not whole.
  bool leftIncomplete() const { return incomplete; }
  // True when open() gave up on a lock that another process held on the
  // file for longer than platform::kLockWaitSeconds.
  bool lockedElsewhere() const { return lockTimedOut; }
  // True when commit() failed at a file that another process put at the
  // name after it was looked at.
  bool nameTakenMeanwhile() const { return refusedAfterLookAgain; }
  // True when the open of the name was refused, and the name is another
  // user's in a sticky directory that others may write.
  bool refusedInStickyDirectory() const { return refusedInSticky; }
  // What the system cleared on a file written in place and the user may not
  // give back: its set-user-ID and set-group-ID bits (platform::
  // kSetUserIdBit, kSetGroupIdBit) and its capabilities (kCapabilityBit);
  // 0 for none.
  unsigned long privilegesLost() const { return lost; }
  // True when the open replacement is held in a file without a name.
  bool unnamed() const { return file >= 0 && temporary.empty() && newFileMethod(); }

 private:
  // Tests look at the plan that open(), and commit() where a rename was
  // refused, settled on (tests/support/replacementFilePeer.h).
  friend struct ReplacementFilePeer;

  bool newFileMethod() const { return plan.method == Method::replace || plan.method == Method::link; }
  int look();
  int settle();
  int decide();
  int createNewFile();
  int carryOver();
  int carryFlags();
  int writeInPlace();
  int createAndWrite();
  int lookAgain();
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
  int decisions = 0;      // plans chosen so far
  int existing = -1;      // the file the destination leads to
  platform::OutputNode before;  // what it was when looked at
  std::string temporary;  // the new file's temporary name, while it has one
  int registration = -1;  // its registration for removal by an interrupt
  int file = -1;          // the new file of a replacement, or the file written as it is
  std::string pending;    // the contents of a write in place, until commit()
  int error = 0;
  int refusal = 0;  // what the directory answered to a new file
  bool directoryNotFlushed = false;
  bool incomplete = false;
  bool lockTimedOut = false;
  bool nameAppeared = false;  // a name not there at the look was there when it was to be made
  bool refusedAfterLookAgain = false;
  bool refusedInSticky = false;
  unsigned long lost = 0;
};

#endif
