#ifndef LISTFILES_REPLACEMENTFILE_H
#define LISTFILES_REPLACEMENTFILE_H

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

// A new version of a file, written so that the file stays what it was in
// every other respect. The destination name is opened by the system's own
// lookup (platform::openOutputNode): the program never follows a link
// itself, and whatever the system refuses to open for writing fails here.
// What it finds decides how the new contents get there (chooseMethod):
//
// - Replaced: a name that is itself a regular file with no other name, or a
//   name not taken yet. The new contents go into a new file beside it,
//   which takes the old file's owner, group, permission bits, access ACL
//   and extended attributes, and is renamed over the name only once it is
//   complete and flushed. Until then the old file keeps its contents; a
//   failure, or destruction before commit(), leaves no file of its own
//   behind. Where the new file cannot be given all of that (another owner
//   that the user may not give it, attributes that cannot be set), or
//   cannot be created at all (a directory the user may not write), the
//   existing file is written in place instead.
// - Written in place: a symbolic link (the file it leads to is written), a
//   file with several names, and the cases above. The file is truncated at
//   open() and written anew, as a plain write does: it keeps its identity,
//   and a crash can leave it part-written.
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

  // How the new contents reach the destination.
  enum class Method {
    replace,  // a new file renamed over the name
    inPlace,  // the existing file truncated and written anew
    asIs,     // a device, FIFO or socket written to as it is
  };

  // The method for what the destination name leads to; a replacement may
  // still turn into a write in place when open() finds that the new file
  // cannot be made what the old one is.
  static Method chooseMethod(const platform::OutputNode& node);

  // The temporary name for a replacement of `destination`, in the same
  // directory: ".<name>.<number>.tmp", with <number> six digits and <name>
  // cut short where the whole would pass the file-name limit of 255 bytes.
  static std::string temporaryName(const std::string& destination, unsigned number);

  explicit ReplacementFile(std::string destinationName, Temporary temporaryKind = Temporary::unnamedWherePossible);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Opens the destination and makes ready to write: creates the new file of
  // a replacement, or truncates a file written in place. Returns 0 or an
  // errno value.
  int open();
  // Appends bytes. Returns 0 or the errno value of the first failed write;
  // after a failure further writes do nothing.
  int write(std::string_view bytes);
  // Finishes the file: a replacement is flushed and renamed over the
  // destination, whose directory is then flushed; a file written in place
  // is flushed. Returns 0 or an errno value.
  int commit();

  // The method that open() settled on.
  Method method() const { return how; }
  // True when the replacement takes the place of an existing file, which
  // then needs room on the disk beside its new contents.
  bool replacesExistingFile() const { return how == Method::replace && oldFileExists; }
  // True when commit() failed only at flushing the directory: the file was
  // replaced, but the rename may not survive a power cut.
  bool replacedButDirectoryNotFlushed() const { return directoryNotFlushed; }
  // True when the open replacement is held in a file without a name.
  bool unnamed() const { return how == Method::replace && file != nullptr && temporary.empty(); }

 private:
  int createTemporary();
  int openNamed();
  bool carryOver();
  int finishReplacement();
  int replaceFromNamed();
  int replaceFromUnnamed();
  void discardTemporary();
  void discard();

  std::string destination;
  Temporary kind;
  Method how = Method::replace;
  std::FILE* existing = nullptr;  // the file the destination leads to, during a replacement
  bool oldFileExists = false;
  std::string temporary;      // the temporary file's name, while it has one
  int registration = -1;      // its registration for removal by an interrupt
  std::FILE* file = nullptr;  // what the new contents are written to
  int error = 0;
  bool directoryNotFlushed = false;
};

#endif
