#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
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

// The errno value that stands for the system error `error`.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED: return EACCES;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EIO;
  }
}

// `path` made absolute, or as it is where that fails.
std::string fullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

}  // namespace

const char* lineEnd() { return "\r\n"; }

bool readsCrLfAsLineEnd() { return true; }

std::FILE* openForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

int createNewFile(const std::string& path, unsigned mode, int& fd) {
  (void)mode;  // the directory's inheritable permissions apply either way
  fd = ::_open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  return fd >= 0 ? 0 : errno;
}

int createUnnamedFile(const std::string&, int& fd) {
  fd = -1;
  return ENOTSUP;
}

int linkUnnamedFile(int, const std::string&) { return ENOTSUP; }

int openOutputNode(const std::string& path, OutputNode& node) {
  node = OutputNode{};
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : errnoOf(error);
  }
  // Opened as a plain write opens it, links followed by the system; a
  // read-only file, a directory or a file that another process holds
  // locked is refused here.
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errnoOf(::GetLastError());
  node.regular = ::GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  if (node.regular && ::GetFileInformationByHandle(handle, &info)) node.links = info.nNumberOfLinks;
  node.nameIsLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return EIO;
  }
  node.fd = fd;
  const long long size = ::_filelengthi64(fd);
  node.size = size > 0 ? static_cast<unsigned long long>(size) : 0;
  return 0;
}

// Windows has no append-only directories.
bool directoryIsAppendOnly(const std::string&) { return false; }

int lockForWriting(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  for (int wait = 0;; ++wait) {
    OVERLAPPED whole{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
      return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return 0;  // no locks here: as a plain write
    if (wait >= kLockWaitSeconds * 100) return EAGAIN;
    ::Sleep(10);
  }
}

int allocateFile(int fd, unsigned long long size) {
  // Growing the file takes its room (the new end reads as zeros); a
  // failure cuts it back, the old bytes untouched.
  const long long old = ::_filelengthi64(fd);
  if (old < 0) return errno;
  if (size <= static_cast<unsigned long long>(old)) return 0;
  const int err = ::_chsize_s(fd, static_cast<long long>(size));
  if (err != 0) ::_chsize_s(fd, old);
  return err;
}

int writeFile(int fd, const char* bytes, std::size_t size, std::size_t& done) {
  done = 0;
  while (done < size) {
    const unsigned step = static_cast<unsigned>(std::min<std::size_t>(size - done, 1U << 30));
    const int put = ::_write(fd, bytes + done, step);
    if (put <= 0) return put < 0 ? errno : EIO;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int readFileAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got) {
  if (::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return errno;
  const int read = ::_read(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
  if (read < 0) return errno;
  got = static_cast<std::size_t>(read);
  return 0;
}

int truncateFile(int fd, unsigned long long size) { return ::_chsize_s(fd, static_cast<long long>(size)); }

// Windows has no set-user-ID or set-group-ID bits, nor file capabilities.
int restorePrivileges(int, const OutputNode&, unsigned long& lost) {
  lost = 0;
  return 0;
}

// ReplaceFile gives the new file the old one's attributes and security
// descriptor itself.
int copyOwner(int, int) { return 0; }

int copyAttributes(int, int) { return 0; }

int copyPermissions(int, int) { return 0; }

// The new file took the directory's inheritable permissions when it was
// created.
int giveNewFilePermissions(int, const std::string&) { return 0; }

// Windows files have no such flags.
int getFileFlags(int, FileFlags& flags) {
  flags = FileFlags{};
  return 0;
}

int setFileFlags(int, const FileFlags&) { return ENOTSUP; }

int syncFile(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }

int closeFile(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

int replaceFile(const std::string& from, const std::string& to) {
  // An existing file is replaced by ReplaceFile, which keeps its
  // attributes, its security descriptor and its other streams; a new name
  // is made by a rename.
  // Given full paths: wine's ReplaceFile fails on relative ones
  // (ERROR_DIRECTORY).
  const std::string fullTo = fullPath(to);
  const std::string fullFrom = fullPath(from);
  if (::ReplaceFileA(fullTo.c_str(), fullFrom.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return 0;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) return errnoOf(error);
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  return errnoOf(::GetLastError());
}

bool renamesOpenFiles() { return false; }

void removeFile(const std::string& path) { ::_unlink(path.c_str()); }

// Nothing to flush here: MoveFileEx is called with MOVEFILE_WRITE_THROUGH.
// ReplaceFile has no such flag; its change of the directory is left to the
// file system.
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

int keepTemporary(const std::string& path, int fd) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(sizeof temporaries / sizeof temporaries[0]); ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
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
