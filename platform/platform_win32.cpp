#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

namespace {

// The temporary files that an interrupt removes. The console control
// handler runs on a thread of its own: it takes `interruptLock`, which the
// program's thread holds while it creates, renames or removes a temporary
// file and fills or empties its slot, so the handler sees each step done or
// not begun.
struct TemporarySlot {
  bool used = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  char path[PATH_MAX] = {};
};
TemporarySlot temporaries[8];
SRWLOCK interruptLock = SRWLOCK_INIT;
int holdDepth = 0;
HANDLE programThread = nullptr;

// Ctrl-C, Ctrl-Break, closing the console window, logging off or shutting
// down: stop the program's thread, close and delete each temporary file,
// and end the process as Ctrl-C ends it. The lock is never given back, so
// no new temporary file can appear meanwhile.
BOOL WINAPI onConsoleEvent(DWORD) {
  ::AcquireSRWLockExclusive(&interruptLock);
  if (programThread != nullptr) ::SuspendThread(programThread);
  for (TemporarySlot& slot : temporaries) {
    if (!slot.used) continue;
    ::CloseHandle(slot.handle);
    ::DeleteFileA(slot.path);
  }
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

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

std::FILE* createUnnamedFile(const std::string&) {
  errno = ENOTSUP;
  return nullptr;
}

int linkUnnamedFile(std::FILE*, const std::string&) { return ENOTSUP; }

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

// MoveFileEx with MOVEFILE_WRITE_THROUGH has flushed the rename already.
int syncDirectory(const std::string&) { return 0; }

void removeTemporariesOnInterrupt() {
  if (programThread == nullptr) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &programThread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
  }
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void holdInterrupts() {
  if (holdDepth++ == 0) ::AcquireSRWLockExclusive(&interruptLock);
}

void releaseInterrupts() {
  if (--holdDepth == 0) ::ReleaseSRWLockExclusive(&interruptLock);
}

int keepTemporary(const std::string& path, std::FILE* file) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(sizeof temporaries / sizeof temporaries[0]); ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    slot.used = true;
    return i;
  }
  return -1;
}

void forgetTemporary(int registration) {
  if (registration >= 0) temporaries[registration].used = false;
}

bool protectStandardStreams() { return false; }

void ignoreWriteSignals() {}

}  // namespace platform
