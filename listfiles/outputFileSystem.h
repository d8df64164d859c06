#ifndef LISTFILES_OUTPUTFILESYSTEM_H
#define LISTFILES_OUTPUTFILESYSTEM_H

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

// The system calls through which ReplacementFile looks at an output and
// writes it, every one of them, the holding of interrupts and the
// registration of a temporary file for removal by one included.
// systemFileSystem() makes them on the real system (see platform.h for what
// each does); a test puts a fake in its place, to reach every fallback,
// failure and interrupt without root or a real file system. Files are
// numbers, -1 for none; calls that return an int return 0 or an errno value.
class OutputFileSystem {
 public:
  virtual ~OutputFileSystem() = default;

  virtual int openOutput(const std::string& path, platform::OutputNode& node) = 0;
  virtual bool appendOnlyDirectory(const std::string& directory) = 0;
  virtual int createFile(const std::string& path, unsigned mode, int& fd) = 0;
  virtual int createUnnamed(const std::string& directory, int& fd) = 0;
  virtual int linkUnnamed(int fd, const std::string& path) = 0;
  virtual int lock(int fd) = 0;

  virtual int copyOwner(int fd, int existing) = 0;
  virtual int copyAttributes(int fd, int existing) = 0;
  virtual int getFlags(int fd, platform::FileFlags& flags) = 0;
  virtual int setFlags(int fd, const platform::FileFlags& flags) = 0;
  virtual int copyPermissions(int fd, int existing) = 0;
  virtual int giveNewFilePermissions(int fd, const std::string& directory) = 0;

  virtual int allocate(int fd, unsigned long long size) = 0;
  virtual int write(int fd, std::string_view bytes, std::size_t& done) = 0;
  virtual int readAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got) = 0;
  virtual int truncate(int fd, unsigned long long size) = 0;
  virtual int restorePrivileges(int fd, const platform::OutputNode& before, unsigned long& lost) = 0;
  virtual int sync(int fd) = 0;
  virtual int close(int fd) = 0;

  virtual bool renamesOpenFiles() = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual void remove(const std::string& path) = 0;
  virtual int syncDirectory(const std::string& directory) = 0;

  virtual void holdInterrupts() = 0;
  virtual void releaseInterrupts() = 0;
  virtual int keepTemporary(const std::string& path, int fd) = 0;
  virtual void forgetTemporary(int registration) = 0;
};

// Interrupts held through `fs` for a scope.
class InterruptsHeldBy {
 public:
  explicit InterruptsHeldBy(OutputFileSystem& fileSystem) : fs(fileSystem) { fs.holdInterrupts(); }
  ~InterruptsHeldBy() { fs.releaseInterrupts(); }
  InterruptsHeldBy(const InterruptsHeldBy&) = delete;
  InterruptsHeldBy& operator=(const InterruptsHeldBy&) = delete;

 private:
  OutputFileSystem& fs;
};

// The real system's calls.
OutputFileSystem& systemFileSystem();

#endif
