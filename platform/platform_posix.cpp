#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <vector>

#include "platform/platform.h"

namespace platform {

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
