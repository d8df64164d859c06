#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>

namespace platform {

const char* lineEnd() { return "\r\n"; }

bool readsCrLfAsLineEnd() { return true; }

std::FILE* openForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* createNewFile(const std::string& path) {
  const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) {
    const int err = errno;
    ::_close(fd);
    ::_unlink(path.c_str());
    errno = err;
  }
  return file;
}

int resolveDestination(const std::string& path, std::string& target) {
  target = path;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return EACCES;
  return 0;
}

int copyPermissions(std::FILE*, const std::string&) { return 0; }

int syncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return errno;
  if (::_commit(::_fileno(file)) != 0) return errno;
  return 0;
}

int replaceFile(const std::string& from, const std::string& to) {
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  switch (::GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

void removeFile(const std::string& path) { ::_unlink(path.c_str()); }

bool protectStandardStreams() { return false; }

void ignoreWriteSignals() {}

}  // namespace platform
