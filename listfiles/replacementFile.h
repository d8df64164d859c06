#ifndef LISTFILES_REPLACEMENTFILE_H
#define LISTFILES_REPLACEMENTFILE_H

#include <string>
#include <string_view>

#include "listfiles/outputFileSystem.h"
#include "listfiles/outputPlan.h"

// A new version of a file, which stays what it was in every other respect:
// the name holds its old bytes or all of its new ones, save where the order
// of the steps, stated at the top of replacementFile.cpp, says. Every system
// call goes through `fileSystem`.
class ReplacementFile {
 public:
  using Method = OutputMethod;

  // The temporary name for a replacement of `destination`, in the same
  // directory: ".<name>.<number>.tmp", with <number> six digits and <name>
  // cut short where the whole would pass the file-name limit of 255 bytes.
  static std::string temporaryName(const std::string& destination, unsigned number);

  // The new contents wait for commit() in a file without a name where
  // `fileSystem` can make one, else in a named temporary file.
  explicit ReplacementFile(std::string destinationName, OutputFileSystem& fileSystem = systemFileSystem());
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Each returns 0 or an errno value; after a failure the others do nothing.
  // open() makes ready to write, write() appends, commit() puts the new
  // contents at the name.
  int open();
  int write(std::string_view bytes);
  int commit();

  // The replacement needs room beside an existing file's contents.
  bool replacesExistingFile() const { return plan.method == Method::replace && facts.node != OutputFacts::Node::none; }
  // commit() failed only at flushing the directory, after the name.
  bool replacedButDirectoryNotFlushed() const { return directoryNotFlushed; }
  // A write in place failed after a byte of the old file was written over.
  bool leftIncomplete() const { return incomplete; }
  // Another process held a lock longer than platform::kLockWaitSeconds.
  bool lockedElsewhere() const { return lockTimedOut; }
  // commit() failed at a file put at the name after it was looked at.
  bool nameTakenMeanwhile() const { return refusedAfterLookAgain; }
  // The open was refused another user's name in a sticky directory.
  bool refusedInStickyDirectory() const { return refusedInSticky; }
  // What a write in place cleared and the user may not give back: set-ID
  // bits (platform::kSetUserIdBit, kSetGroupIdBit) and kCapabilityBit.
  unsigned long privilegesLost() const { return lost; }
  // The way of writing settled on, and the fact that decided it.
  const OutputPlan& outputPlan() const { return plan; }
  // The open replacement is a file without a name.
  bool unnamed() const { return file >= 0 && temporary.empty() && newFileMethod(); }

 private:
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
  OutputFileSystem& fs;
  OutputFacts facts;
  OutputPlan plan{Method::replace, OutputReason::newName};
  int decisions = 0;            // 1 + the facts learnt at the last choice; 0 before a look's first
  int existing = -1;            // the file the destination leads to
  platform::OutputNode before;  // what it was when looked at
  std::string temporary;        // the new file's temporary name, while it has one
  int registration = -1;        // its registration for removal by an interrupt
  int file = -1;                // the new file of a replacement, or the file written as it is
  std::string pending;          // the contents of a write in place, until commit()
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
