// Preloaded into a program by the fault tests (LD_PRELOAD), never shipped:
// every fsync of a directory fails with EIO, as on a disk that fails while
// a rename is flushed; every other fsync is passed on.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

extern "C" int fsync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return next != nullptr ? next(fd) : 0;
}
