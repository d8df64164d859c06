#ifndef TESTS_SUPPORT_SCRATCHDIR_H
#define TESTS_SUPPORT_SCRATCHDIR_H

#include <filesystem>
#include <map>
#include <string>

// A fresh directory for one test. The constructor creates it and makes it
// the current directory; the destructor goes back and removes it, also after
// a failed assertion.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return dir; }

 private:
  std::filesystem::path previous;
  std::filesystem::path dir;
};

// Writes `bytes` to `path` exactly (binary).
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The bytes of `path`, or "<missing>" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Every regular file directly in `dir`, by name, with its bytes.
std::map<std::string, std::string> filesIn(const std::filesystem::path& dir);

#endif
