// Preloaded into a program by the fault tests (LD_PRELOAD), never shipped:
// every fsync of a directory fails with EIO, as on a disk that fails while
// a rename is flushed; every other fsync is passed on. With
// REMOVE_AT_OPEN=<name> in the environment, instead, the first open that
// may create (O_CREAT without O_EXCL) of a path whose last component is
// that name removes the file there just before it opens, as another
// process might between a look at the name and its open; fsync is then
// passed on untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

const char* removeAtOpen() { return std::getenv("REMOVE_AT_OPEN"); }

// Removes `path` the first time its last component is the name given.
void removeOnce(const char* path, int flags) {
  static bool done = false;
  const char* name = removeAtOpen();
  if (done || name == nullptr || (flags & O_CREAT) == 0 || (flags & O_EXCL) != 0) return;
  const std::size_t length = std::strlen(path);
  const std::size_t nameLength = std::strlen(name);
  if (length < nameLength || std::strcmp(path + length - nameLength, name) != 0) return;
  if (length > nameLength && path[length - nameLength - 1] != '/') return;
  done = true;
  ::unlink(path);
}

template <typename Open>
int openAfterRemoving(const char* symbol, const char* path, int flags, mode_t mode) {
  removeOnce(path, flags);
  static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, symbol));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned));
    va_end(arguments);
  }
  return openAfterRemoving<int (*)(const char*, int, ...)>("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned));
    va_end(arguments);
  }
  return openAfterRemoving<int (*)(const char*, int, ...)>("open64", path, flags, mode);
}

extern "C" int fsync(int fd) {
  struct stat st {};
  if (removeAtOpen() == nullptr && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return next != nullptr ? next(fd) : 0;
}
