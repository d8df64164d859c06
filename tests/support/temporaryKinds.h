#ifndef TESTS_SUPPORT_TEMPORARYKINDS_H
#define TESTS_SUPPORT_TEMPORARYKINDS_H

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "listfiles/outputFileSystem.h"

// Where a replacement's new contents wait for commit(): in a file without a
// name where the file system makes one, or in a named temporary file, as on
// a file system that makes none.
enum class Temporary { unnamedWherePossible, named };

// A file system that makes no file without a name: createUnnamed() is
// refused with ENOTSUP and never reaches `inner`, which takes every other
// call.
class WithoutUnnamedFiles final : public OutputFileSystem {
 public:
  explicit WithoutUnnamedFiles(OutputFileSystem& inner) : fs(inner) {}

  int openOutput(const std::string& path, platform::OutputNode& node) override { return fs.openOutput(path, node); }
  bool appendOnlyDirectory(const std::string& directory) override { return fs.appendOnlyDirectory(directory); }
  int createFile(const std::string& path, unsigned mode, int& fd) override { return fs.createFile(path, mode, fd); }
  int createUnnamed(const std::string&, int&) override { return ENOTSUP; }
  int linkUnnamed(int fd, const std::string& path) override { return fs.linkUnnamed(fd, path); }
  int lock(int fd) override { return fs.lock(fd); }

  int copyOwner(int fd, int existing) override { return fs.copyOwner(fd, existing); }
  int copyAttributes(int fd, int existing) override { return fs.copyAttributes(fd, existing); }
  int getFlags(int fd, platform::FileFlags& flags) override { return fs.getFlags(fd, flags); }
  int setFlags(int fd, const platform::FileFlags& flags) override { return fs.setFlags(fd, flags); }
  int copyPermissions(int fd, int existing) override { return fs.copyPermissions(fd, existing); }
  int giveNewFilePermissions(int fd, const std::string& directory) override {
    return fs.giveNewFilePermissions(fd, directory);
  }

  int allocate(int fd, unsigned long long size) override { return fs.allocate(fd, size); }
  int write(int fd, std::string_view bytes, std::size_t& done) override { return fs.write(fd, bytes, done); }
  int readAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got) override {
    return fs.readAt(fd, offset, bytes, size, got);
  }
  int truncate(int fd, unsigned long long size) override { return fs.truncate(fd, size); }
  int restorePrivileges(int fd, const platform::OutputNode& before, unsigned long& lost) override {
    return fs.restorePrivileges(fd, before, lost);
  }
  int sync(int fd) override { return fs.sync(fd); }
  int close(int fd) override { return fs.close(fd); }

  bool renamesOpenFiles() override { return fs.renamesOpenFiles(); }
  int rename(const std::string& from, const std::string& to) override { return fs.rename(from, to); }
  void remove(const std::string& path) override { fs.remove(path); }
  int syncDirectory(const std::string& directory) override { return fs.syncDirectory(directory); }

  void holdInterrupts() override { fs.holdInterrupts(); }
  void releaseInterrupts() override { fs.releaseInterrupts(); }
  int keepTemporary(const std::string& path, int fd) override { return fs.keepTemporary(path, fd); }
  void forgetTemporary(int registration) override { fs.forgetTemporary(registration); }

 private:
  OutputFileSystem& fs;
};

// `inner` as a replacement with a temporary file of `kind` meets it. It
// converts only as a variable, not as a value about to go, because the
// replacement given it keeps the file system it stands for.
class FileSystemOfKind {
 public:
  explicit FileSystemOfKind(Temporary kind, OutputFileSystem& inner = systemFileSystem())
      : without(inner), chosen(kind == Temporary::named ? without : inner) {}
  FileSystemOfKind(const FileSystemOfKind&) = delete;
  FileSystemOfKind& operator=(const FileSystemOfKind&) = delete;

  operator OutputFileSystem&() & { return chosen; }  // NOLINT(google-explicit-constructor)

 private:
  WithoutUnnamedFiles without;
  OutputFileSystem& chosen;
};

#endif
