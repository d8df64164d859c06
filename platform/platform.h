#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <cstdio>
#include <string>

// The few things the programs need from the operating system beyond the
// standard library. One implementation per platform, chosen by the build:
// platform_posix.cpp and platform_win32.cpp.
namespace platform {

// What a line end is in the platform's text files: "\n" on POSIX, "\r\n" on
// Windows. Files are read and written in binary and translated here, so that
// a Ctrl-Z byte in a Windows file is data, not the end of the file.
const char* lineEnd();

// True where a CR LF pair in an input file reads as one line end.
bool readsCrLfAsLineEnd();

// Opens `path` for binary reading; nullptr with errno set on failure.
std::FILE* openForReading(const std::string& path);

// Creates `path`, which must not exist yet, readable and writable by its
// owner alone, and opens it for binary writing; nullptr with errno set on
// failure (EEXIST when the name is taken).
std::FILE* createNewFile(const std::string& path);

// What an output name leads to, as opening it for writing finds it.
struct OutputNode {
  std::FILE* file = nullptr;   // open for binary writing, unchanged; nullptr where the name leads to nothing
  bool regular = false;        // a regular file, not a device, FIFO or socket
  bool nameIsTheFile = false;  // the name is that file's own entry in its directory, not a link to it
  unsigned long links = 0;     // how many names the file has
};

// Opens what `path` leads to for writing, by the system's own lookup: a
// symbolic link is followed by the system, with every check that it makes
// for a plain open (protected links, permissions, a loop), never by the
// program. Nothing is created or truncated, except that a link to a name
// that does not exist yet creates that file, as a plain write would. A FIFO
// gets up to 10 seconds for a reader to open it. Where the name leads to
// nothing, `node.file` stays nullptr. Returns 0, or an errno value when the
// system refuses: that output then fails.
int openOutputNode(const std::string& path, OutputNode& node);

// Empties the file `file`, to write it anew in place. Returns 0 or an errno
// value.
int truncateFile(std::FILE* file);

// The next three do nothing on Windows, where replaceFile() keeps the old
// file's attributes and security descriptor, and a new file takes the
// directory's inheritable permissions.
//
// Gives the new file `file`, which is to take the place of `existing`, the
// owner, group and extended attributes of `existing`, the access ACL apart,
// and removes those that `existing` lacks. Returns 0, or an errno value when
// any of them cannot be carried over (a replacement would then change the
// file, and it is written in place instead).
int copyOwnerAndAttributes(std::FILE* file, std::FILE* existing);

// Gives `file` the permission bits and the access ACL of `existing`
// exactly: the ACL's mask does not leak into the group bits. Returns 0, or
// an errno value when the result differs from `existing`.
int copyPermissions(std::FILE* file, std::FILE* existing);

// Gives `file`, created with the permission bits 0600, those that a plain
// open of a new file in `directory` with 0666 would have given it: the
// directory's default ACL, or else the umask. Returns 0 or an errno value.
int giveNewFilePermissions(std::FILE* file, const std::string& directory);

// Creates a file without a name in `directory`, open for binary writing,
// where the system and the file system allow it (O_TMPFILE on Linux): until
// linkUnnamedFile() names it, it disappears with the process however that
// ends. nullptr with errno set where it cannot be made, ENOTSUP where the
// platform has no such files.
std::FILE* createUnnamedFile(const std::string& directory);

// Gives the unnamed file `file` the name `path`, which must not exist yet.
// Returns 0 or an errno value (EEXIST when the name is taken).
int linkUnnamedFile(std::FILE* file, const std::string& path);

// Flushes `file` to stable storage. Returns 0 or an errno value.
int syncFile(std::FILE* file);

// Renames `from` to `to`, replacing `to` in one step. On Windows an existing
// `to` gives the new file its attributes and security descriptor. Returns 0
// or an errno value.
int replaceFile(const std::string& from, const std::string& to);

// Removes `path`, ignoring failure.
void removeFile(const std::string& path);

// Flushes `directory` to stable storage, so that a file renamed into it
// stays there through a power cut. A directory that cannot be opened, or a
// file system that cannot flush one, counts as done. Returns 0 or an errno
// value.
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

// Registers the temporary file `path`, open as `file`, for removal by an
// interrupt, and returns its registration, or -1 when no more can be
// registered (a few at once can, and the path must fit in PATH_MAX bytes).
// Call it and forgetTemporary() with interrupts held.
int keepTemporary(const std::string& path, std::FILE* file);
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
