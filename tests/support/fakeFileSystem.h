#ifndef TESTS_SUPPORT_FAKEFILESYSTEM_H
#define TESTS_SUPPORT_FAKEFILESYSTEM_H

#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listfiles/outputFileSystem.h"

// One directory in memory, for ReplacementFile: files by name, unnamed
// files, a disk of a given room, and a refusal for any call the test names.
// What openOutput() reports about the output name besides its file is
// `shape` (a link, other names, a mount point); the file it opens is the
// one at `output`.
class FakeFileSystem final : public OutputFileSystem {
 public:
  struct File {
    std::string bytes;
    unsigned long long allocated = 0;  // bytes of room the file holds
    unsigned long flags = 0;           // its file flags (chattr)
  };
  using FilePtr = std::shared_ptr<File>;

  std::string output = "out.txt";
  std::map<std::string, FilePtr> names;
  platform::OutputNode shape;  // `fd` unused
  bool appendOnly = false;
  unsigned long long room = ULLONG_MAX;  // free bytes on the disk
  // The errno value that each call returns instead of doing its work; 0 for
  // none.
  std::map<std::string, int> refuse;
  // The write that brings the bytes written in all past this many fails
  // with EIO, after writing up to it.
  unsigned long long ioErrorAfter = ULLONG_MAX;
  std::vector<std::string> calls;  // the calls made, by name, in order
  unsigned long newFileFlags = 0;  // the flags a new file gets from its directory and the file system
  unsigned long droppedFlags = 0;  // flags that setFlags() drops without an error

  // Puts a file at `name` with `bytes`, taking its room.
  FilePtr put(const std::string& name, const std::string& bytes) {
    auto file = std::make_shared<File>();
    file->bytes = bytes;
    file->allocated = bytes.size();
    room -= bytes.size();
    names[name] = file;
    return file;
  }

  int openOutput(const std::string& path, platform::OutputNode& node) override {
    if (const int err = call("openOutput")) return err;
    node = shape;
    node.fd = -1;
    const auto found = names.find(path);
    if (found != names.end()) node.fd = openFile(found->second);
    return 0;
  }
  bool appendOnlyDirectory(const std::string&) override { return appendOnly; }
  int createFile(const std::string& path, unsigned, int& fd) override {
    if (const int err = call("createFile")) return err;
    if (names.count(path) != 0) return EEXIST;
    names[path] = newFile();
    fd = openFile(names[path]);
    return 0;
  }
  int createUnnamed(const std::string&, int& fd) override {
    if (const int err = call("createUnnamed")) return err;
    fd = openFile(newFile());
    return 0;
  }
  int linkUnnamed(int fd, const std::string& path) override {
    if (const int err = call("linkUnnamed")) return err;
    if (names.count(path) != 0) return EEXIST;
    names[path] = open.at(fd).file;
    return 0;
  }
  int lock(int) override { return call("lock"); }
  int copyOwner(int, int) override { return call("copyOwner"); }
  int copyAttributes(int, int) override { return call("copyAttributes"); }
  int getFlags(int fd, unsigned long& flags) override {
    flags = 0;
    if (const int err = call("getFlags")) return err;
    flags = open.at(fd).file->flags;
    return 0;
  }
  int setFlags(int fd, unsigned long flags) override {
    if (const int err = call("setFlags")) return err;
    open.at(fd).file->flags = flags & ~droppedFlags;
    return 0;
  }
  int copyPermissions(int, int) override { return call("copyPermissions"); }
  int giveNewFilePermissions(int, const std::string&) override { return call("giveNewFilePermissions"); }

  int allocate(int fd, unsigned long long size) override {
    if (const int err = call("allocate")) return err;
    File& file = *open.at(fd).file;
    if (size <= file.allocated) return 0;
    if (size - file.allocated > room) return ENOSPC;
    room -= size - file.allocated;
    file.allocated = size;
    return 0;
  }
  int write(int fd, std::string_view bytes) override {
    if (const int err = call("write")) return err;
    Open& at = open.at(fd);
    File& file = *at.file;
    for (const char byte : bytes) {
      if (written == ioErrorAfter) return EIO;
      if (at.position >= file.allocated) {
        if (room == 0) return ENOSPC;
        --room;
        ++file.allocated;
      }
      if (at.position < file.bytes.size()) {
        file.bytes[at.position] = byte;
      } else {
        file.bytes += byte;
      }
      ++at.position;
      ++written;
    }
    return 0;
  }
  int readAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got) override {
    const File& file = *open.at(fd).file;
    got = offset >= file.bytes.size() ? 0 : file.bytes.copy(bytes, size, offset);
    return 0;
  }
  int truncate(int fd, unsigned long long size) override {
    if (const int err = call("truncate")) return err;
    File& file = *open.at(fd).file;
    file.bytes.resize(size);
    if (file.allocated > size) {
      room += file.allocated - size;
      file.allocated = size;
    }
    return 0;
  }
  // A refusal loses every set-ID bit of the mode.
  int restoreSetIdBits(int, unsigned long mode, unsigned long& lost) override {
    const int err = call("restoreSetIdBits");
    lost = err != 0 ? mode & (platform::kSetUserIdBit | platform::kSetGroupIdBit) : 0;
    return err;
  }
  int sync(int) override { return call("sync"); }
  int close(int fd) override {
    open.erase(fd);
    return 0;
  }

  // An append-only directory lets no name go: a rename is refused, and a
  // removal leaves the name.
  int rename(const std::string& from, const std::string& to) override {
    if (const int err = call("rename")) return err;
    if (appendOnly) return EPERM;
    names[to] = names.at(from);
    names.erase(from);
    return 0;
  }
  void remove(const std::string& path) override {
    calls.emplace_back("remove");
    if (!appendOnly) names.erase(path);
  }
  int syncDirectory(const std::string&) override { return call("syncDirectory"); }

  // The number of files open now.
  std::size_t openFiles() const { return open.size(); }

 private:
  struct Open {
    FilePtr file;
    unsigned long long position = 0;
  };

  int call(const char* name) {
    calls.emplace_back(name);
    const auto refused = refuse.find(name);
    return refused == refuse.end() ? 0 : refused->second;
  }
  FilePtr newFile() const {
    auto file = std::make_shared<File>();
    file->flags = newFileFlags;
    return file;
  }
  int openFile(FilePtr file) {
    open[nextFd] = Open{std::move(file), 0};
    return nextFd++;
  }

  std::map<int, Open> open;
  int nextFd = 100;
  unsigned long long written = 0;
};

#endif
