#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The temporary files that an interrupt removes. A slot is filled and
// emptied with interrupts blocked, so the handler sees each one whole.
struct TemporarySlot {
  volatile std::sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
TemporarySlot temporaries[8];

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

int holdDepth = 0;
sigset_t maskBeforeHold;

// How long a FIFO waits for a reader: 200 steps of 50 ms.
constexpr int kFifoWaits = 200;
constexpr long kFifoWaitStepNs = 50L * 1000 * 1000;

// The extended attributes that hold a file's access ACL and a directory's
// default ACL (Linux; elsewhere they are simply never found).
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// Reads what `get(buffer, size)` gives (flistxattr, fgetxattr or getxattr
// on one file) into `bytes`, asking first for the size; again where it grew
// meanwhile (ERANGE). Returns 0 or an errno value.
template <typename Get>
int readAttributeBytes(Get get, std::vector<char>& bytes) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The names of the extended attributes of `fd`; none where the file system
// has none.
int attributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  const int err =
      readAttributeBytes([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); }, list);
  if (err != 0) return err == ENOTSUP ? 0 : err;
  // Each name ends with a NUL byte.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t length = ::strnlen(list.data() + at, list.size() - at);
    if (length > 0) names.emplace_back(list.data() + at, length);
    at += length + 1;
  }
  return 0;
}

int attributeValue(int fd, const std::string& name, std::vector<char>& value) {
  return readAttributeBytes([&](char* buffer, std::size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); },
                            value);
}

int pathAttributeValue(const std::string& path, const char* name, std::vector<char>& value) {
  return readAttributeBytes(
      [&](char* buffer, std::size_t size) { return ::getxattr(path.c_str(), name, buffer, size); }, value);
}

// The permission bits that a file created with `requested` gets under the
// default ACL `acl` (the kernel's form: a 4-byte version, then 8-byte
// entries of tag, permissions and id): the requested bits of the owner,
// the group class and others, each cut to what the ACL's owner, mask (or,
// without a mask, owning group) and other entries allow. The umask does not
// apply. Setting these bits with fchmod on a file created with fewer turns
// its inherited ACL into that of the plain open.
mode_t creationModeUnderAcl(const std::vector<char>& acl, mode_t requested) {
  constexpr std::uint16_t kUserObj = 0x01;
  constexpr std::uint16_t kGroupObj = 0x04;
  constexpr std::uint16_t kMask = 0x10;
  constexpr std::uint16_t kOther = 0x20;
  unsigned owner = 7;
  unsigned groupObj = 7;
  unsigned other = 7;
  int mask = -1;
  for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
    std::uint16_t tag = 0;
    std::uint16_t perm = 0;
    std::memcpy(&tag, acl.data() + at, sizeof tag);
    std::memcpy(&perm, acl.data() + at + 2, sizeof perm);
    if (tag == kUserObj) owner = perm & 7U;
    if (tag == kGroupObj) groupObj = perm & 7U;
    if (tag == kMask) mask = perm & 7;
    if (tag == kOther) other = perm & 7U;
  }
  const unsigned group = mask >= 0 ? static_cast<unsigned>(mask) : groupObj;
  return requested & static_cast<mode_t>((owner << 6) | (group << 3) | other);
}

// Only async-signal-safe calls: unlink, sigaction, sigprocmask, raise.
extern "C" void onInterrupt(int signal) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used != 0) ::unlink(slot.path);
  }
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // ends the process here
}

}  // namespace

const char* lineEnd() { return "\n"; }

bool readsCrLfAsLineEnd() { return false; }

std::FILE* openForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* createNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
  }
  return file;
}

std::FILE* createUnnamedFile(const std::string& directory) {
#ifdef O_TMPFILE
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  // The file is named later through its /proc/self/fd entry; without one
  // (no /proc) it could only be named with a privilege.
  struct stat st {};
  if (::lstat(procPathOf(fd).c_str(), &st) != 0) {
    ::close(fd);
    errno = ENOTSUP;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
#else
  (void)directory;
  errno = ENOTSUP;
  return nullptr;
#endif
}

int linkUnnamedFile(std::FILE* file, const std::string& path) {
  const int fd = ::fileno(file);
  if (::linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int err = errno;
#ifdef AT_EMPTY_PATH
  if (err == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
#endif
  return err;
}

int openOutputNode(const std::string& path, OutputNode& node) {
  node = OutputNode{};
  // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) rather than
  // waiting for ever, and a terminal does not wait for its line.
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    struct stat name {};
    if (::lstat(path.c_str(), &name) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(name.st_mode)) return ENOENT;
    // A link to a name that does not exist yet: the system creates that
    // file, as for a plain write through the link.
    fd = ::open(path.c_str(), kFlags | O_CREAT, 0666);
  }
  // A FIFO gets a few seconds for its reader to come.
  for (int wait = 0; fd < 0 && errno == ENXIO && wait < kFifoWaits; ++wait) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
      errno = ENXIO;
      break;
    }
    const timespec pause{0, kFifoWaitStepNs};
    ::nanosleep(&pause, nullptr);
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) return errno;
  struct stat st {};
  struct stat name {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  node.regular = S_ISREG(st.st_mode);
  // Compared by identity, so that a name swapped for another file after the
  // open does not count as this file's own.
  node.nameIsTheFile = ::lstat(path.c_str(), &name) == 0 && S_ISREG(name.st_mode) && name.st_dev == st.st_dev &&
                       name.st_ino == st.st_ino;
  node.links = static_cast<unsigned long>(st.st_nlink);
  node.file = ::fdopen(fd, "wb");
  if (node.file == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  return 0;
}

int truncateFile(std::FILE* file) {
  if (std::fflush(file) != 0) return errno;
  return ::ftruncate(::fileno(file), 0) == 0 ? 0 : errno;
}

int copyOwnerAndAttributes(std::FILE* file, std::FILE* existing) {
  const int to = ::fileno(file);
  const int from = ::fileno(existing);
  struct stat old {};
  struct stat now {};
  if (::fstat(from, &old) != 0 || ::fstat(to, &now) != 0) return errno;
  if ((old.st_uid != now.st_uid || old.st_gid != now.st_gid) && ::fchown(to, old.st_uid, old.st_gid) != 0) return errno;
  std::vector<std::string> oldNames;
  std::vector<std::string> newNames;
  if (const int err = attributeNames(from, oldNames)) return err;
  if (const int err = attributeNames(to, newNames)) return err;
  std::vector<char> value;
  for (const std::string& name : oldNames) {
    if (name == kAccessAcl) continue;
    if (const int err = attributeValue(from, name, value)) return err;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  for (const std::string& name : newNames) {
    if (name == kAccessAcl || std::find(oldNames.begin(), oldNames.end(), name) != oldNames.end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0) return errno;
  }
  return 0;
}

int copyPermissions(std::FILE* file, std::FILE* existing) {
  const int to = ::fileno(file);
  const int from = ::fileno(existing);
  struct stat old {};
  if (::fstat(from, &old) != 0) return errno;
  // The ACL first: setting it sets the group bits to its mask, which the
  // old file's group bits are too; fchmod then sets every bit exactly.
  std::vector<char> acl;
  const int err = attributeValue(from, kAccessAcl, acl);
  if (err == 0) {
    if (::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) != 0) return errno;
  } else if (err != ENODATA && err != ENOTSUP) {
    return err;
  } else if (::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return errno;
  }
  if (::fchmod(to, old.st_mode & 07777) != 0) return errno;
  // Some bits are dropped silently (the set-group-ID bit for a group that
  // the user is not in): the file would not be what it was.
  struct stat now {};
  if (::fstat(to, &now) != 0) return errno;
  if ((now.st_mode & 07777) != (old.st_mode & 07777) || now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    return EPERM;
  }
  return 0;
}

int giveNewFilePermissions(std::FILE* file, const std::string& directory) {
  mode_t mode = 0;
  std::vector<char> acl;
  if (const int err = pathAttributeValue(directory, kDefaultAcl, acl)) {
    if (err != ENODATA && err != ENOTSUP) return err;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  } else {
    mode = creationModeUnderAcl(acl, 0666);
  }
  return ::fchmod(::fileno(file), mode) == 0 ? 0 : errno;
}

int syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return errno;
  if (::fsync(::fileno(file)) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

int replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

int syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int err = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  ::close(fd);
  return err;
}

void removeTemporariesOnInterrupt() {
  struct sigaction handler {};
  handler.sa_handler = onInterrupt;
  handler.sa_mask = interruptSet();
  handler.sa_flags = SA_RESTART;
  for (const int signal : kInterrupts) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handler, nullptr);
  }
}

void holdInterrupts() {
  if (holdDepth++ > 0) return;
  const sigset_t set = interruptSet();
  ::sigprocmask(SIG_BLOCK, &set, &maskBeforeHold);
}

void releaseInterrupts() {
  if (--holdDepth > 0) return;
  ::sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

int keepTemporary(const std::string& path, std::FILE*) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(sizeof temporaries / sizeof temporaries[0]); ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used != 0) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return i;
  }
  return -1;
}

void forgetTemporary(int registration) {
  if (registration >= 0) temporaries[registration].used = 0;
}

bool protectStandardStreams() {
  bool outputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) outputClosed = true;
    const int nul = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (nul >= 0 && nul != fd) {
      ::dup2(nul, fd);
      ::close(nul);
    }
  }
  return outputClosed;
}

void ignoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
