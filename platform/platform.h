#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

// The few things the programs need from the operating system beyond the
// standard library. One implementation per platform, chosen by the build:
// platform_win32.cpp on Windows; on Linux platform_posix.cpp, with what
// every POSIX system has, and platform_linux.cpp, with what only Linux has.
namespace platform {

// What a line end is in the platform's text files: "\n" on POSIX, "\r\n" on
// Windows. Files are read and written in binary and translated here, so that
// a Ctrl-Z byte in a Windows file is data, not the end of the file.
const char* lineEnd();

// True where a CR LF pair in an input file reads as one line end.
bool readsCrLfAsLineEnd();

// Opens `path` for binary reading; nullptr with errno set on failure. A FIFO
// gets up to kFifoWaitSeconds for a writer to open it, as an output FIFO
// does for a reader; with none it fails with kNoWriter. A file under another
// process's write lease waits, as a plain read does, for the lease to be
// broken.
std::FILE* openForReading(const std::string& path);

// How long a FIFO, as an input or an output, waits for the other end, and
// how long an output written in place waits for another process's lock on
// it to go.
constexpr int kFifoWaitSeconds = 10;
constexpr int kLockWaitSeconds = 10;

// The errno value of an input FIFO that no process opened for writing
// within kFifoWaitSeconds (the report words it itself).
constexpr int kNoWriter = ETIMEDOUT;

// Files below are open file descriptors (the C runtime's on Windows); -1
// stands for none. Functions that return an int return 0 or an errno value.

// What an output name leads to, as opening it for writing finds it.
struct OutputNode {
  int fd = -1;                  // open for writing, unchanged; -1 where the name leads to nothing
  bool regular = false;         // a regular file, not a device, FIFO or socket
  bool nameIsLink = false;      // the name is a symbolic link (or, on Windows, a reparse point)
  bool mountPoint = false;      // the name is a mount point (a file bind-mounted there)
  unsigned long links = 0;      // how many names the file has
  unsigned long mode = 0;       // its permission bits, set-user-ID and set-group-ID included
  unsigned long long size = 0;  // its length in bytes
  std::string capability;       // its file capabilities (security.capability) as stored; empty for none
  // Where the open was refused: the name is another user's, in a sticky
  // directory that others may write.
  bool foreignInStickyDirectory = false;
};

// Opens what `path` leads to for writing, by the system's own lookup and
// with every check that open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666)
// gets: a symbolic link is followed by the system (protected links,
// permissions, a loop), and an existing file or FIFO is opened with O_CREAT,
// so that fs.protected_regular and fs.protected_fifos apply too. Nothing is
// truncated, and nothing is created except what a plain write creates
// through a symbolic link to a name not there yet. A FIFO gets up to
// kFifoWaitSeconds for a reader; a file under a lease waits, as a plain
// write does, for the lease to be broken. Where the name leads to nothing,
// `node.fd` stays -1. The file kept is the one that was at the name when
// it was looked at, or what a link there led to: a file that the open
// itself made because the name went meanwhile is recognised by more than
// its device and inode number (which a file system hands on at once), is
// removed again and the name looked at anew; a name that became a link
// meanwhile is not followed but looked at anew. Returns 0, or the system's
// refusal: that output then fails.
int openOutputNode(const std::string& path, OutputNode& node);

// True when `directory` takes new names but lets none go (chattr +a): a
// file in it can be written, never replaced or removed.
bool directoryIsAppendOnly(const std::string& directory);

// Creates `path`, which must not exist yet, readable and writable by its
// owner alone (`mode` 0600), or with the bits a plain open with 0666 gives
// (`mode` 0666), open for reading and writing. EEXIST when the name is
// taken.
int createNewFile(const std::string& path, unsigned mode, int& fd);

// Creates a file without a name in `directory`, open for reading and
// writing, where the system and the file system allow it (O_TMPFILE on
// Linux): until linkUnnamedFile() names it, it disappears with the process
// however that ends. ENOTSUP where the platform has no such files.
int createUnnamedFile(const std::string& directory, int& fd);

// Gives the unnamed file `fd` the name `path`, which must not exist yet
// (EEXIST when it is taken).
int linkUnnamedFile(int fd, const std::string& path);

// Holds `fd` against other writers that lock it (an open-file-description
// lock on the whole file and flock(2); on Windows a lock of the whole file),
// waiting up to kLockWaitSeconds for a lock held elsewhere to go: EAGAIN
// after that.
// The lock goes with the file's close.
int lockForWriting(int fd);

// Takes the room on the disk for `size` bytes of `fd` without changing its
// contents, so that writing them cannot run out of room. EFBIG where `size`
// passes the process's file-size limit (RLIMIT_FSIZE); ENOSPC or EDQUOT
// where there is no room; 0 where the file system cannot tell in advance.
// Where blocks cannot be reserved (no fallocate) the file is grown with
// zeros past its old end, which the write then covers: call it with
// interrupts held, and cut the file back to its old length where the write
// that follows fails before its first byte.
int allocateFile(int fd, unsigned long long size);

// Writes all of `size` bytes at the file's position (a short write is
// continued); `done` gets how many were written, on failure too.
int writeFile(int fd, const char* bytes, std::size_t size, std::size_t& done);

// Reads up to `size` bytes at `offset` into `bytes`; `got` is 0 at the end.
int readFileAt(int fd, unsigned long long offset, char* bytes, std::size_t size, std::size_t& got);

// Cuts or extends `fd` to `size` bytes.
int truncateFile(int fd, unsigned long long size);

// The set-user-ID and set-group-ID bits of a mode, as stat() gives it.
constexpr unsigned long kSetUserIdBit = 04000;
constexpr unsigned long kSetGroupIdBit = 02000;

// Not a mode bit: in a `lost` below, the file capabilities.
constexpr unsigned long kCapabilityBit = 010000;

// Gives `fd`, written in place, back the set-user-ID and set-group-ID bits
// of `before.mode` and the file capabilities `before.capability` that the
// system cleared when it was written, where the user may set them; `lost`
// gets those still missing (kCapabilityBit for the capabilities). EPERM
// when there are any.
int restorePrivileges(int fd, const OutputNode& before, unsigned long& lost);

// The next four do nothing on Windows, where replaceFile() keeps the old
// file's attributes and security descriptor, and a new file takes the
// directory's inheritable permissions.
//
// Gives the new file `fd`, which is to take the place of `existing`, the
// owner and group of `existing`. An errno value where the user may not
// (a replacement would then change the file, and it is written in place
// instead).
int copyOwner(int fd, int existing);

// Gives `fd` the extended attributes of `existing` that the user can read,
// the access ACL apart, and removes those that `existing` lacks. (An
// attribute that the user cannot list, such as a trusted.* one for anyone
// but root, is not seen and so not carried.)
int copyAttributes(int fd, int existing);

// Gives `fd` the permission bits and the access ACL of `existing` exactly:
// the ACL's mask does not leak into the group bits. Returns 0, or an errno
// value when the result differs from `existing`.
int copyPermissions(int fd, int existing);

// Gives `fd`, created with the permission bits 0600, those that a plain
// open of a new file in `directory` with 0666 would have given it: the
// directory's default ACL, or else the umask.
int giveNewFilePermissions(int fd, const std::string& directory);

// File flags (chattr; FS_IOC_GETFLAGS and FS_IOC_SETFLAGS, with Linux's
// values) and the project ID (chattr -p; FS_IOC_FSGETXATTR and
// FS_IOC_FSSETXATTR), which quotas count by. Those that a user or an administrator may set with chattr:
// the ones the system lets a user change (FS_FL_USER_MODIFIABLE: s, u, c,
// S, i, a, d, A, t, D, T), the data journalling that needs a privilege (j),
// and no copy-on-write (C), no compression (m), direct access (x) and
// project inheritance (P). The rest a file system sets itself (extents e,
// encrypted E, indexed I, inline data N, verity V, huge file h, casefold
// F) and are left to it.
constexpr unsigned long kSettableFileFlags =
    0x000380FFUL | 0x00004000UL | 0x00800000UL | 0x00000400UL | 0x02000000UL | 0x20000000UL;
// Immutable (i) and append-only (a): no file that can be opened for
// writing has them, and a new file given them could not be written.
constexpr unsigned long kImmutableFileFlags = 0x00000010UL | 0x00000020UL;

struct FileFlags {
  unsigned long flags = 0;
  unsigned long project = 0;
  bool operator==(const FileFlags& other) const { return flags == other.flags && project == other.project; }
  bool operator!=(const FileFlags& other) const { return !(*this == other); }
};

// The file flags and project ID of `fd`; 0 and no error where the file
// system has none (and on Windows).
int getFileFlags(int fd, FileFlags& flags);

// Sets the file flags and project ID of `fd` to `flags`. A file system may
// drop flags it lacks without an error: getFileFlags() tells what it kept.
int setFileFlags(int fd, const FileFlags& flags);

// Flushes `fd` to stable storage.
int syncFile(int fd);

// Closes `fd`; an error of the close is returned.
int closeFile(int fd);

// Renames `from` to `to`, replacing `to` in one step. On Windows an existing
// `to` gives the new file its attributes and security descriptor.
int replaceFile(const std::string& from, const std::string& to);

// True where a file can be renamed while it is open (not on Windows).
bool renamesOpenFiles();

// Removes `path`, ignoring failure.
void removeFile(const std::string& path);

// Flushes `directory` to stable storage, so that a file renamed into it
// stays there through a power cut. A directory that cannot be opened, or a
// file system that cannot flush one, counts as done.
int syncDirectory(const std::string& directory);

// Interrupts are SIGINT, SIGTERM and SIGHUP on POSIX, and Ctrl-C, Ctrl-Break
// and closing the console window on Windows. After this call an interrupt
// first removes every temporary file registered with keepTemporary() and then
// ends the program as it would have ended it anyway: on POSIX the signal is
// raised again with its default action, so that the program ends by that
// signal; on Windows it ends as by Ctrl-C (exit code STATUS_CONTROL_C_EXIT).
// A signal that the program was started with ignored (nohup) stays ignored.
void removeTemporariesOnInterrupt();

// Holds interrupts back (a nesting count, on the thread that runs the
// program): one that comes meanwhile takes effect when the count drops to
// zero again. The steps that create, rename or remove a temporary file and
// register or forget it run held, so that an interrupt finds each of them
// done or not begun, never half done.
void holdInterrupts();
void releaseInterrupts();

class InterruptsHeld {
 public:
  InterruptsHeld() { holdInterrupts(); }
  ~InterruptsHeld() { releaseInterrupts(); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// Registers the temporary file `path`, open as `fd`, for removal by an
// interrupt, and returns its registration, or -1 when no more can be
// registered (a few at once can, and the path must fit in PATH_MAX bytes).
// Call it and forgetTemporary() with interrupts held.
int keepTemporary(const std::string& path, int fd);
void forgetTemporary(int registration);

// Where standard input, output or error is closed at start, puts the null
// device in its place, so that no file the program opens can take its number
// and receive console text. Returns true when standard output was closed.
bool protectStandardStreams();

// Makes a write to a closed pipe fail with EPIPE, and a write past the
// file-size limit fail with EFBIG, instead of ending the process: the run
// then reports the failure, removes its temporary file and goes on to write
// its other files.
void ignoreWriteSignals();

}  // namespace platform

#endif
