#ifndef LISTFILES_REPLACEMENTFILE_H
#define LISTFILES_REPLACEMENTFILE_H

#include <cstdio>
#include <string>
#include <string_view>

// A new version of a file, written under a temporary name in the same
// directory and put in place of the old one only when it is complete. Until
// commit() has succeeded the destination keeps its old contents; a
// replacement that fails, or is destroyed before commit(), removes its
// temporary file. An existing destination keeps its permission bits; one
// that may not be written (a read-only file) is not replaced; a destination
// that is a symbolic link stays one, and the file it leads to is replaced.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string destination);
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

 private:
  void discard();

  std::string destination;
  std::string target;  // the file the destination name leads to
  std::string temporary;
  std::FILE* file = nullptr;
  int error = 0;
};

#endif
