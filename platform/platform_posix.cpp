#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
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
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

int resolveDestination(const std::string& path, std::string& target) {
  target = path;
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  std::vector<char> buffer;
  for (int hops = 0; S_ISLNK(st.st_mode); ++hops) {
    if (hops == 40) return ELOOP;
    buffer.resize(PATH_MAX);
    const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= buffer.size()) return ENAMETOOLONG;
    std::string next(buffer.data(), static_cast<std::size_t>(length));
    // A relative link is relative to the directory that holds it.
    const std::size_t slash = target.rfind('/');
    if ((next.empty() || next.front() != '/') && slash != std::string::npos) {
      target.resize(slash + 1);
      target += next;
    } else {
      target = next;
    }
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  }
  // Replacing needs only a writable directory; writing the file itself, as
  // the user asked, needs the file to be writable.
  if (S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

int copyPermissions(std::FILE* file, const std::string& existing) {
  struct stat st {};
  if (::stat(existing.c_str(), &st) != 0) return 0;  // nothing to keep
  if (!S_ISREG(st.st_mode)) return 0;
  if (::fchmod(::fileno(file), st.st_mode & 07777) != 0) return errno;
  return 0;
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
