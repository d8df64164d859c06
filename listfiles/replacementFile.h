#ifndef LISTFILES_REPLACEMENTFILE_H
#define LISTFILES_REPLACEMENTFILE_H

#include <cstdio>
#include <string>
#include <string_view>

// A new version of a file, written beside the old one and put in its place
// only when it is complete. Until commit() has succeeded the destination
// keeps its old contents; a replacement that fails, or is destroyed before
// commit(), leaves no file of its own behind. An existing destination keeps
// its permission bits; one that may not be written (a read-only file) is not
// replaced; a destination that is a symbolic link stays one, and the file it
// leads to is replaced.
//
// Where the file system allows it (Linux, O_TMPFILE), the new contents go
// into a file without a name in the destination's directory, which vanishes
// with the process however it ends, even by SIGKILL or a crash. commit()
// flushes it to disk, gives it a temporary name and renames that over the
// destination, with interrupts held back for those two steps. Elsewhere the
// new contents go into a named temporary file "<destination>.tmp<number>",
// which an interrupt removes (see platform::removeTemporariesOnInterrupt).
// After the rename the directory is flushed too, so that a committed file
// survives a power cut.
class ReplacementFile {
 public:
  // Where the new contents wait for commit().
  enum class Temporary {
    unnamedWherePossible,  // a file without a name where it can be made, else a named one
    named,                 // always a named temporary file
  };

  explicit ReplacementFile(std::string destinationName, Temporary temporaryKind = Temporary::unnamedWherePossible);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file, beside the file that the destination name
  // leads to. Returns 0 or an errno value.
  int open();
  // Appends bytes. Returns 0 or the errno value of the first failed write;
  // after a failure further writes do nothing.
  int write(std::string_view bytes);
  // Finishes the temporary file and renames it over the destination.
  // Returns 0 or an errno value.
  int commit();

  // True when the open replacement is held in a file without a name.
  bool unnamed() const { return file != nullptr && temporary.empty(); }

 private:
  int openNamed();
  int replaceFromNamed();
  int replaceFromUnnamed();
  void discard();

  std::string destination;
  Temporary kind;
  std::string target;     // the file the destination name leads to
  std::string temporary;  // the temporary file's name, while it has one
  int registration = -1;  // its registration for removal by an interrupt
  std::FILE* file = nullptr;
  int error = 0;
};

#endif
