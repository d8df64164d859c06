#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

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
