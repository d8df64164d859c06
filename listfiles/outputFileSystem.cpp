/*
 * Carries out the steps of writing an output file on the real system, by passing each call of the
 * OutputFileSystem interface to its platform function. Callers hold only the interface and get the
 * single shared object from systemFileSystem. Nothing is remembered between calls, so the order of
 * steps, the open descriptors and the cleanup after a failure are up to the caller.
 */
#include "listfiles/outputFileSystem.h"

namespace {

// Has no data members: what ties one call to the next is the descriptor, path or node that the
// caller passes in.
class SystemFileSystem final : public OutputFileSystem {
 public:
  int openOutput(const std::string& path, platform::OutputNode& node) override {
    return platform::openOutputNode(path, node);
  }
  bool appendOnlyDirectory(const std::string& directory) override { return platform::directoryIsAppendOnly(directory); }
  int createFile(const std::string& path, unsigned mode, int& fd) override {
    return platform::createNewFile(path, mode, fd);
  }
  int createUnnamed(const std::string& directory, int& fd) override {
    return platform::createUnnamedFile(directory, fd);
  }
  int linkUnnamed(int fd, const std::string& path) override { return platform::linkUnnamedFile(fd, path); }
  int lock(int fd) override { return platform::lockForWriting(fd); }

  int copyOwner(int fd, int existing) override { return platform::copyOwner(fd, existing); }
  int copyAttributes(int fd, int existing) override { return platform::copyAttributes(fd, existing); }
  int getFlags(int fd, platform::FileFlags& flags) override { return platform::getFileFlags(fd, flags); }
  int setFlags(int fd, const platform::FileFlags& flags) override { return platform::setFileFlags(fd, flags); }
  int copyPermissions(int fd, int existing) override { return platform::copyPermissions(fd, existing); }
  int giveNewFilePermissions(int fd, const std::string& directory) override {
    return platform::giveNewFilePermissions(fd, directory);
  }

  int allocate(int fd, unsigned long long size) override { return platform::allocateFile(fd, size); }
  int write(int fd, std::string_view bytes, std::size_t& done) override {
    return platform::writeFile(fd, bytes.data(), bytes.size(), done);
  }
  int readAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got) override {
    return platform::readFileAt(fd, offset, bytes, size, got);
  }
  int truncate(int fd, unsigned long long size) override { return platform::truncateFile(fd, size); }
  // Takes the node type that openOutput fills in, as it was before writing, because writing in
  // place can make the system clear the set-user-ID and set-group-ID bits.
  int restorePrivileges(int fd, const platform::OutputNode& before, unsigned long& lost) override {
    return platform::restorePrivileges(fd, before, lost);
  }
  int sync(int fd) override { return platform::syncFile(fd); }
  int close(int fd) override { return platform::closeFile(fd); }

  bool renamesOpenFiles() override { return platform::renamesOpenFiles(); }
  int rename(const std::string& from, const std::string& to) override { return platform::replaceFile(from, to); }
  // Returns nothing, so a caller cannot learn here whether the file is gone.
  void remove(const std::string& path) override { platform::removeFile(path); }
  int syncDirectory(const std::string& directory) override { return platform::syncDirectory(directory); }

  void holdInterrupts() override { platform::holdInterrupts(); }
  void releaseInterrupts() override { platform::releaseInterrupts(); }
  int keepTemporary(const std::string& path, int fd) override { return platform::keepTemporary(path, fd); }
  void forgetTemporary(int registration) override { platform::forgetTemporary(registration); }
};

}  // namespace

OutputFileSystem& systemFileSystem() {
  // Built on the first call, so it can be used even while other static objects are being set up.
  // Every call returns this same object, which the caller must not delete.
  static SystemFileSystem system;
  return system;
}
