/*
 * Wraps POSIX calls so that failures come back as errno values, 0 meaning success, and keeps a
 * fixed table of temporary files for a signal handler to delete. The table, the hold depth and the
 * saved signal mask are shared state without a lock; blocking signals is what keeps the handler
 * out. A caller therefore brackets creating, registering, renaming and forgetting a temporary
 * between holdInterrupts and releaseInterrupts. The handler cleans up, then lets the signal's
 * default action end the process.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

// What every POSIX system has: line ends, plain file calls, the removal of
// temporaries on an interrupt and the standard streams. What only Linux
// has (leases, O_TMPFILE, statx, file flags, extended attributes and ACLs)
// is in platform_linux.cpp.

namespace platform {

namespace {

// The temporary files that an interrupt removes. A slot is filled and
// emptied with interrupts blocked, so the handler sees each one whole.
struct TemporarySlot {
  volatile std::sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
TemporarySlot temporaries[8];

// This one list feeds both the blocked set and the handler installation, so a signal added here
// gets both.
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
  // The signal is blocked while its handler runs, so the raise below stays pending until the
  // unblock delivers it with the default action. The parent process then sees a death by that
  // signal, not an ordinary exit.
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

// O_EXCL makes an existing name, even a dangling symbolic link, fail with EEXIST; the umask still
// cuts `mode`.
int createNewFile(const std::string& path, unsigned mode, int& fd) {
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  return fd >= 0 ? 0 : errno;
}

int writeFile(int fd, const char* bytes, std::size_t size, std::size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing becomes EIO, as repeating it might never end. On an error `done`
    // still tells how many bytes went out.
    if (put <= 0) return put < 0 ? errno : EIO;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int readFileAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got) {
  for (;;) {
    const ssize_t read = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return errno;
    // This may be less than `size`, and is 0 at the end of the file; on an error `got` is left as
    // it was.
    got = static_cast<std::size_t>(read);
    return 0;
  }
}

int truncateFile(int fd, unsigned long long size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno; }

int copyOwner(int fd, int existing) {
  struct stat old {};
  struct stat now {};
  if (::fstat(existing, &old) != 0 || ::fstat(fd, &now) != 0) return errno;
  // Matching owners skip the call, which an unprivileged process could be refused.
  if ((old.st_uid != now.st_uid || old.st_gid != now.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) return errno;
  return 0;
}

int syncFile(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

int closeFile(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

int replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool renamesOpenFiles() { return true; }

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
    // A signal ignored at the start, as SIGHUP is under nohup, stays ignored.
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handler, nullptr);
  }
}

void holdInterrupts() {
  // Holds nest: depth goes 0, 1, 2, 1, 0, and only the outermost pair saves and restores the mask.
  if (holdDepth++ > 0) return;
  const sigset_t set = interruptSet();
  ::sigprocmask(SIG_BLOCK, &set, &maskBeforeHold);
}

void releaseInterrupts() {
  if (--holdDepth > 0) return;
  ::sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

int keepTemporary(const std::string& path, int) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(sizeof temporaries / sizeof temporaries[0]); ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used != 0) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    // Set after the path is complete, since this is what makes the handler read the slot.
    slot.used = 1;
    return i;
  }
  return -1;
}

void forgetTemporary(int registration) {
  // Takes the -1 of a failed registration too, so callers need not test for it.
  if (registration >= 0) temporaries[registration].used = 0;
}

bool protectStandardStreams() {
  bool outputClosed = false;
  // Ascending order matters: open takes the lowest free number, so it normally fills `fd` itself.
  // Left closed, number 1 could go to a later opened file, which would then receive the printed
  // output.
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
  // With these ignored, a write fails with EPIPE or EFBIG, which writeFile returns, instead of
  // killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
