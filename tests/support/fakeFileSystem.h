#ifndef TESTS_SUPPORT_FAKEFILESYSTEM_H
#define TESTS_SUPPORT_FAKEFILESYSTEM_H

#include <cerrno>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listfiles/outputFileSystem.h"

// One directory in memory, for ReplacementFile: files by name, unnamed
// files, a disk of a given room, a file-size limit, a refusal for any call
// the test names or for the call at a given step, and an interrupt at a
// given step. What openOutput() reports about the output name besides its
// file is `shape` (a link, other names, a mount point); the file it opens
// is the one at `output`. A write clears the set-ID bits (unless
// `privileged`) and the capabilities of its file, as the kernel does.
class FakeFileSystem final : public OutputFileSystem {
 public:
  static constexpr unsigned long kSetId = platform::kSetUserIdBit | platform::kSetGroupIdBit;

  struct File {
    std::string bytes;
    unsigned long long allocated = 0;  // bytes of room the file holds
    platform::FileFlags flags;         // its file flags (chattr) and project ID
    unsigned long mode = 0600;         // its permission bits
    std::string capability;            // its file capabilities; empty for none
    bool placeholder = false;          // made by createFile() with mode 0666 at a name not there yet
    bool dirty = false;                // changed since its last flush
  };
  using FilePtr = std::shared_ptr<File>;

  using Names = std::map<std::string, FilePtr>;

  std::string output = "out.txt";
  Names names;
  platform::OutputNode shape;  // `fd` unused
  bool appendOnly = false;
  bool privileged = false;                    // writes keep set-ID bits; capabilities may be set
  bool noFallocate = false;                   // room is taken by writing zeros past the end
  unsigned long long room = ULLONG_MAX;       // free bytes on the disk
  unsigned long long sizeLimit = ULLONG_MAX;  // the file-size limit
  // The errno value that each call returns instead of doing its work; 0 for
  // none.
  std::map<std::string, int> refuse;
  // The call at this step (0 for the first) returns `failWith` instead of
  // doing its work.
  std::size_t failAt = SIZE_MAX;
  int failWith = EIO;
  // An interrupt comes at this step, before the call is made: the process
  // ends there, or where interrupts are held, when they are released.
  std::size_t interruptAt = SIZE_MAX;
  bool interrupted = false;  // it came and took effect
  // The names and what they held when the process ended by the interrupt:
  // its registered temporary names are removed, and its files without a
  // name go with it.
  std::map<std::string, File> afterInterrupt;
  // The write that brings the bytes written in all past this many fails
  // with EIO, after writing up to it.
  unsigned long long ioErrorAfter = ULLONG_MAX;
  std::vector<std::string> calls;  // the calls made, by name, in order
  // Steps a power cut would punish: a file given a name while changes to
  // it were not flushed yet; a name given and its directory not flushed
  // after it.
  std::vector<std::string> unflushedNamed;
  bool directoryUnflushed = false;
  platform::FileFlags newFileFlags;  // what a new file gets from its directory and the file system
  unsigned long droppedFlags = 0;    // flags that setFlags() drops without an error
  // Runs when the call of this name is made, before it does its work.
  std::map<std::string, std::function<void(FakeFileSystem&)>> onCall;
  // Calls beyond this many all fail: a write path that would not end.
  static constexpr std::size_t kCallLimit = 10000;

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
    if (found != names.end()) {
      node.fd = openFile(found->second);
      node.mode = found->second->mode;
      node.size = found->second->bytes.size();
      node.capability = found->second->capability;
    }
    return 0;
  }
  bool appendOnlyDirectory(const std::string&) override {
    call("appendOnlyDirectory");
    return appendOnly;
  }
  int createFile(const std::string& path, unsigned mode, int& fd) override {
    if (const int err = call("createFile")) return err;
    if (names.count(path) != 0) return EEXIST;
    names[path] = newFile();
    names[path]->mode = mode == 0600 ? 0600 : 0644;
    names[path]->placeholder = mode != 0600;
    directoryUnflushed = directoryUnflushed || mode != 0600;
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
    if (names[path]->dirty) unflushedNamed.push_back(path);
    directoryUnflushed = true;
    return 0;
  }
  int lock(int) override { return call("lock"); }
  // A change of owner clears the set-ID bits and the capabilities, as the
  // system's does.
  int copyOwner(int fd, int) override {
    if (const int err = call("copyOwner")) return err;
    File& file = *open.at(fd).file;
    file.mode &= ~kSetId;
    file.capability.clear();
    return 0;
  }
  // Setting capabilities takes a privilege.
  int copyAttributes(int fd, int existing) override {
    if (const int err = call("copyAttributes")) return err;
    const std::string& capability = open.at(existing).file->capability;
    if (!capability.empty() && !privileged) return EPERM;
    open.at(fd).file->capability = capability;
    return 0;
  }
  int getFlags(int fd, platform::FileFlags& flags) override {
    flags = platform::FileFlags{};
    if (const int err = call("getFlags")) return err;
    flags = open.at(fd).file->flags;
    return 0;
  }
  int setFlags(int fd, const platform::FileFlags& flags) override {
    if (const int err = call("setFlags")) return err;
    open.at(fd).file->flags = platform::FileFlags{flags.flags & ~droppedFlags, flags.project};
    return 0;
  }
  int copyPermissions(int fd, int existing) override {
    if (const int err = call("copyPermissions")) return err;
    open.at(fd).file->mode = open.at(existing).file->mode;
    return 0;
  }
  int giveNewFilePermissions(int fd, const std::string&) override {
    if (const int err = call("giveNewFilePermissions")) return err;
    open.at(fd).file->mode = 0644;
    return 0;
  }

  int allocate(int fd, unsigned long long size) override {
    if (const int err = call("allocate")) return err;
    if (size > sizeLimit) return EFBIG;
    File& file = *open.at(fd).file;
    if (size <= file.allocated) return 0;
    if (size - file.allocated > room) return ENOSPC;
    room -= size - file.allocated;
    file.allocated = size;
    if (noFallocate && size > file.bytes.size()) {
      file.bytes.resize(size, '\0');
      file.dirty = true;
    }
    return 0;
  }
  int write(int fd, std::string_view bytes, std::size_t& done) override {
    done = 0;
    if (const int err = call("write")) return err;
    Open& at = open.at(fd);
    File& file = *at.file;
    for (const char byte : bytes) {
      if (written == ioErrorAfter) return EIO;
      if (at.position >= sizeLimit) return EFBIG;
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
      if (!privileged) file.mode &= ~kSetId;
      file.capability.clear();
      file.dirty = true;
      ++at.position;
      ++written;
      ++done;
    }
    return 0;
  }
  int readAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got) override {
    got = 0;
    if (const int err = call("readAt")) return err;
    const File& file = *open.at(fd).file;
    got = offset >= file.bytes.size() ? 0 : file.bytes.copy(bytes, size, offset);
    return 0;
  }
  int truncate(int fd, unsigned long long size) override {
    if (const int err = call("truncate")) return err;
    File& file = *open.at(fd).file;
    file.dirty = file.dirty || size != file.bytes.size();
    file.bytes.resize(size);
    if (file.allocated > size) {
      room += file.allocated - size;
      file.allocated = size;
    }
    return 0;
  }
  // A refusal loses every set-ID bit of the mode; capabilities come back
  // only with the privilege.
  int restorePrivileges(int fd, const platform::OutputNode& before, unsigned long& lost) override {
    lost = 0;
    const int err = call("restorePrivileges");
    File& file = *open.at(fd).file;
    if (err != 0) {
      lost = before.mode & kSetId;
    } else {
      file.mode = (file.mode & ~kSetId) | (before.mode & kSetId);
    }
    if (file.capability != before.capability) {
      if (privileged && err == 0) {
        file.capability = before.capability;
      } else {
        lost |= platform::kCapabilityBit;
      }
    }
    return lost != 0 ? EPERM : err;
  }
  int sync(int fd) override {
    if (const int err = call("sync")) return err;
    open.at(fd).file->dirty = false;
    return 0;
  }
  int close(int fd) override {
    call("close");
    open.erase(fd);
    return 0;
  }

  bool renamesOpenFiles() override { return platform::renamesOpenFiles(); }
  // An append-only directory lets no name go: a rename is refused, and a
  // removal leaves the name.
  int rename(const std::string& from, const std::string& to) override {
    if (const int err = call("rename")) return err;
    if (appendOnly) return EPERM;
    if (names.at(from)->dirty) unflushedNamed.push_back(to);
    directoryUnflushed = true;
    names[to] = names.at(from);
    names.erase(from);
    return 0;
  }
  void remove(const std::string& path) override {
    call("remove");
    if (!appendOnly) names.erase(path);
  }
  int syncDirectory(const std::string&) override {
    if (const int err = call("syncDirectory")) return err;
    directoryUnflushed = false;
    return 0;
  }

  void holdInterrupts() override {
    call("holdInterrupts");
    ++held;
  }
  void releaseInterrupts() override {
    if (--held == 0 && pendingInterrupt) end();
  }
  // A step of its own, so that an interrupt can come between the making
  // of a temporary file and its registration; a failure there is a full
  // table, which leaves the file unregistered.
  int keepTemporary(const std::string& path, int) override {
    if (call("keepTemporary") != 0) return -1;
    registered.push_back(path);
    return static_cast<int>(registered.size()) - 1;
  }
  void forgetTemporary(int registration) override {
    if (registration >= 0) registered[static_cast<std::size_t>(registration)].clear();
  }

  // The number of files open now.
  std::size_t openFiles() const { return open.size(); }
  // True while interrupts are held.
  bool holding() const { return held > 0; }

 private:
  struct Open {
    FilePtr file;
    unsigned long long position = 0;
  };

  int call(const char* name) {
    const std::size_t step = calls.size();
    calls.emplace_back(name);
    if (step == interruptAt) {
      if (held > 0) {
        pendingInterrupt = true;
      } else {
        end();
      }
    }
    const auto hook = onCall.find(name);
    if (hook != onCall.end()) hook->second(*this);
    if (step >= kCallLimit || step == failAt) return failWith;
    const auto refused = refuse.find(name);
    return refused == refuse.end() ? 0 : refused->second;
  }
  // The process ends by the interrupt: what the names hold now, less its
  // registered temporaries, is what it leaves.
  void end() {
    pendingInterrupt = false;
    if (interrupted) return;
    interrupted = true;
    afterInterrupt.clear();
    for (const auto& [name, file] : names) afterInterrupt[name] = *file;
    for (const std::string& path : registered) {
      if (!path.empty() && !appendOnly) afterInterrupt.erase(path);
    }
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
  int held = 0;
  bool pendingInterrupt = false;
  std::vector<std::string> registered;
};

#endif
