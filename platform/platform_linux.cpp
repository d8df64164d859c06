#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform.h"

// What only Linux has, of the functions of platform.h: the rest is in
// platform_posix.cpp.

namespace platform {

namespace {

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The waits for a FIFO's reader, for a lease to be broken and for another
// process's lock, in steps of 10 ms.
constexpr long kWaitStepNs = 10L * 1000 * 1000;
constexpr int kStepsPerSecond = 100;
constexpr int kFifoWaits = kFifoWaitSeconds * kStepsPerSecond;
constexpr int kLockWaits = kLockWaitSeconds * kStepsPerSecond;

// How often openOutputNode() looks at a name that keeps turning into
// another file while it is opened.
constexpr int kOpenRounds = 3;

// platform.h spells out the flags of <linux/fs.h>.
static_assert(kSettableFileFlags == (FS_FL_USER_MODIFIABLE | FS_JOURNAL_DATA_FL | FS_NOCOW_FL | FS_NOCOMP_FL |
#ifdef FS_DAX_FL
                                     FS_DAX_FL |
#else
                                     0x02000000UL |
#endif
                                     FS_PROJINHERIT_FL),
              "settable file flags");
static_assert(kImmutableFileFlags == (FS_IMMUTABLE_FL | FS_APPEND_FL), "immutable file flags");

// How long an open waits for a lease on the file to be broken: the
// system's lease-break time, which ends the lease by force, and a second
// more.
int leaseWaits() {
  long seconds = 45;
  if (std::FILE* setting = std::fopen("/proc/sys/fs/lease-break-time", "r")) {
    char text[32] = {};
    char* end = nullptr;
    if (std::fgets(text, sizeof text, setting) != nullptr) {
      const long read = std::strtol(text, &end, 10);
      if (end != text && read >= 0 && read < 100000) seconds = read;
    }
    std::fclose(setting);
  }
  return static_cast<int>(seconds + 1) * kStepsPerSecond;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a name was when it was looked at, to know the file that an open of
// it then finds: its lstat, and its birth time where the file system keeps
// one.
struct LookedAt {
  struct stat st {};
  bool hasBirth = false;
  long long birthSeconds = 0;
  unsigned birthNanoseconds = 0;
};

// The birth time of `path` (not followed), or of `fd` with an empty path.
bool birthTime(int fd, const char* path, int flags, const struct stat& expect, LookedAt& into) {
#if defined(STATX_BTIME)
  struct statx st {};
  if (::statx(fd, path, flags | AT_NO_AUTOMOUNT, STATX_INO | STATX_BTIME, &st) != 0 ||
      (st.stx_mask & STATX_BTIME) == 0 || st.stx_ino != expect.st_ino) {
    return false;
  }
  into.birthSeconds = st.stx_btime.tv_sec;
  into.birthNanoseconds = st.stx_btime.tv_nsec;
  return true;
#else
  (void)fd, (void)path, (void)flags, (void)expect, (void)into;
  return false;
#endif
}

// True when the open file `fd`, whose fstat is `now`, is the file looked
// at, and not only one with its number: a file system gives a freed inode
// number to the next new file at once. The birth time tells them apart
// where there is one; elsewhere a file of mode 0 where the looked-at one
// had permission bits is a new file.
bool sameFileAsLooked(int fd, const struct stat& now, const LookedAt& looked) {
  if (!sameFile(now, looked.st) || (now.st_mode & S_IFMT) != (looked.st.st_mode & S_IFMT)) return false;
  LookedAt opened;
  if (looked.hasBirth && birthTime(fd, "", AT_EMPTY_PATH, now, opened)) {
    return opened.birthSeconds == looked.birthSeconds && opened.birthNanoseconds == looked.birthNanoseconds;
  }
  return (now.st_mode & 07777) != 0 || (looked.st.st_mode & 07777) == 0;
}

void pauseOneStep() {
  const timespec pause{0, kWaitStepNs};
  ::nanosleep(&pause, nullptr);
}

// The wait of a non-blocking open for a lease on a regular file to be
// broken. Such an open, for reading under another process's write lease or
// for writing under any lease, fails with EWOULDBLOCK and begins the break;
// tried again a step later, it opens once the holder has let the lease go
// or the system's lease-break time has ended it, as a plain (blocking) open
// would have waited for.
class LeaseWait {
 public:
  // True when the open of `path` that failed with `err` met a lease and is
  // to be tried again after a step; false when it failed for good (its
  // error is then still `err`).
  bool again(int err, const std::string& path) {
    struct stat st {};
    if (err != EWOULDBLOCK || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (steps < 0) steps = leaseWaits();
    return steps-- > 0;
  }

 private:
  int steps = -1;  // left before the lease-break time is over; -1 before the first
};

// Opens `path` for writing with O_CREAT and `mode`, never blocking: a FIFO
// without a reader is tried again for up to kFifoWaitSeconds, a file under
// a lease until the lease is broken. With `expected`, the name's lstat
// before the open (a name that was no link), the name is not followed
// should it have become a link (ELOOP), and a file other than the one
// looked at is not kept: `fd` stays -1, and a file that the open made
// itself (mode 0, empty, ours, at the name) is removed again.
int openWaiting(const std::string& path, mode_t mode, const LookedAt* expected, int& fd) {
  const int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (expected != nullptr ? O_NOFOLLOW : 0);
  fd = -1;
  LeaseWait lease;
  for (int fifoSteps = 0;;) {
    {
      // Held, so that no interrupt comes between making a file and
      // removing it again.
      InterruptsHeld held;
      fd = ::open(path.c_str(), flags, mode);
      if (fd < 0 && errno == ELOOP && expected != nullptr) return 0;  // a link now: looked at again
      struct stat st {};
      if (fd >= 0 && expected != nullptr && (::fstat(fd, &st) != 0 || !sameFileAsLooked(fd, st, *expected))) {
        struct stat now {};
        const bool madeHere = S_ISREG(st.st_mode) && st.st_size == 0 && (st.st_mode & 07777) == 0 &&
                              st.st_uid == ::geteuid() && st.st_nlink == 1 && ::lstat(path.c_str(), &now) == 0 &&
                              sameFile(now, st);
        if (madeHere) ::unlink(path.c_str());
        ::close(fd);
        fd = -1;
        return 0;
      }
    }
    if (fd >= 0) return 0;
    const int err = errno;
    struct stat st {};
    if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && fifoSteps < kFifoWaits) {
      ++fifoSteps;
    } else if (!lease.again(err, path)) {
      return err;
    }
    pauseOneStep();
  }
}

// True when `path` itself (not what a link there leads to) is the root of
// a mount: a rename can never replace it. False where the system cannot
// tell (statx came with Linux 4.11, the attribute with 5.8).
bool isMountPoint(const std::string& path) {
#if defined(STATX_ATTR_MOUNT_ROOT)
  struct statx st {};
  return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &st) == 0 &&
         (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  (void)path;
  return false;
#endif
}

// The extended attributes that hold a file's access ACL and a directory's
// default ACL (Linux; elsewhere they are simply never found).
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";
// And a file's capabilities, which a write clears.
constexpr const char* kCapability = "security.capability";

// Reads what `get(buffer, size)` gives (flistxattr, fgetxattr or getxattr
// on one file) into `bytes`, asking first for the size; again where it grew
// meanwhile (ERANGE). Returns 0 or an errno value.
template <typename Get>
int readAttributeBytes(Get get, std::vector<char>& bytes) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The names of the extended attributes of `fd`; none where the file system
// has none.
int attributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::vector<char> list;
  const int err =
      readAttributeBytes([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); }, list);
  if (err != 0) return err == ENOTSUP ? 0 : err;
  // Each name ends with a NUL byte.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t length = ::strnlen(list.data() + at, list.size() - at);
    if (length > 0) names.emplace_back(list.data() + at, length);
    at += length + 1;
  }
  return 0;
}

int attributeValue(int fd, const std::string& name, std::vector<char>& value) {
  return readAttributeBytes([&](char* buffer, std::size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); },
                            value);
}

int pathAttributeValue(const std::string& path, const char* name, std::vector<char>& value) {
  return readAttributeBytes(
      [&](char* buffer, std::size_t size) { return ::getxattr(path.c_str(), name, buffer, size); }, value);
}

// The permission bits that a file created with `requested` gets under the
// default ACL `acl` (the kernel's form: a 4-byte version, then 8-byte
// entries of tag, permissions and id): the requested bits of the owner,
// the group class and others, each cut to what the ACL's owner, mask (or,
// without a mask, owning group) and other entries allow. The umask does not
// apply. Setting these bits with fchmod on a file created with fewer turns
// its inherited ACL into that of the plain open.
mode_t creationModeUnderAcl(const std::vector<char>& acl, mode_t requested) {
  constexpr std::uint16_t kUserObj = 0x01;
  constexpr std::uint16_t kGroupObj = 0x04;
  constexpr std::uint16_t kMask = 0x10;
  constexpr std::uint16_t kOther = 0x20;
  unsigned owner = 7;
  unsigned groupObj = 7;
  unsigned other = 7;
  int mask = -1;
  for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
    std::uint16_t tag = 0;
    std::uint16_t perm = 0;
    std::memcpy(&tag, acl.data() + at, sizeof tag);
    std::memcpy(&perm, acl.data() + at + 2, sizeof perm);
    if (tag == kUserObj) owner = perm & 7U;
    if (tag == kGroupObj) groupObj = perm & 7U;
    if (tag == kMask) mask = perm & 7;
    if (tag == kOther) other = perm & 7U;
  }
  const unsigned group = mask >= 0 ? static_cast<unsigned>(mask) : groupObj;
  return requested & static_cast<mode_t>((owner << 6) | (group << 3) | other);
}

}  // namespace

std::FILE* openForReading(const std::string& path) {
  // O_NONBLOCK: a FIFO opens at once, writer or not; it then gets the same
  // wait for a writer as an output FIFO for a reader. A file under another
  // process's write lease waits for the lease to be broken, as a plain read
  // does.
  int fd = -1;
  for (LeaseWait lease;;) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) break;
    const int failed = errno;
    if (!lease.again(failed, path)) {
      errno = failed;
      return nullptr;
    }
    pauseOneStep();
  }
  struct stat st {};
  int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0 && S_ISFIFO(st.st_mode)) {
    // Readable (a writer wrote) or hung up (a writer came and went): the
    // reads below then see the data or the end. Neither within the wait:
    // no writer came.
    pollfd waiting{fd, POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&waiting, 1, kFifoWaitSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) err = kNoWriter;
    if (ready < 0) err = errno;
  }
  const int flags = err == 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (err == 0 && (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) err = errno;
  std::FILE* file = err == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    if (err == 0) err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
}

int createUnnamedFile(const std::string& directory, int& fd) {
  fd = -1;
#ifdef O_TMPFILE
  const int made = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (made < 0) return errno;
  // The file is named later through its /proc/self/fd entry; without one
  // (no /proc) it could only be named with a privilege.
  struct stat st {};
  if (::lstat(procPathOf(made).c_str(), &st) != 0) {
    ::close(made);
    return ENOTSUP;
  }
  fd = made;
  return 0;
#else
  (void)directory;
  return ENOTSUP;
#endif
}

int linkUnnamedFile(int fd, const std::string& path) {
  if (::linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int err = errno;
#ifdef AT_EMPTY_PATH
  if (err == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
#endif
  return err;
}

// True when `name`, the lstat of `path`, is neither the user's nor the
// directory owner's, in a sticky directory that others may write: no one
// but its owner may replace it, and the system may refuse a plain write
// its open (fs.protected_regular, fs.protected_fifos).
bool foreignInSticky(const std::string& path, const struct stat& name) {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat dir {};
  return ::stat(directory.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 &&
         (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 && name.st_uid != ::geteuid() && name.st_uid != dir.st_uid;
}

int openOutputNode(const std::string& path, OutputNode& node) {
  node = OutputNode{};
  // Each round looks at the name, then opens it; a name that turned into
  // another file between the two is looked at again.
  for (int round = 0; round < kOpenRounds; ++round) {
    LookedAt looked;
    struct stat& name = looked.st;
    if (::lstat(path.c_str(), &name) != 0) return errno == ENOENT ? 0 : errno;
    const bool link = S_ISLNK(name.st_mode);
    looked.hasBirth = !link && birthTime(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, name, looked);
    // Through a link, the open is a plain write's, and like one it creates
    // the file the link names where there is none yet. Any other name
    // exists, and O_CREAT only brings the checks of an open that may
    // create: mode 0 marks a file that it made all the same, because the
    // name went away meanwhile.
    int fd = -1;
    const int err = openWaiting(path, link ? 0666 : 0, link ? nullptr : &looked, fd);
    if (err != 0) {
      node.foreignInStickyDirectory = !link && (err == EACCES || err == EPERM) && foreignInSticky(path, name);
      return err;
    }
    if (fd < 0) continue;  // another file, or none, took the name: look once more
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) {
      const int failed = errno;
      ::close(fd);
      return failed;
    }
    node.fd = fd;
    node.regular = S_ISREG(st.st_mode);
    node.nameIsLink = link;
    node.mountPoint = !link && isMountPoint(path);
    node.links = static_cast<unsigned long>(st.st_nlink);
    node.mode = static_cast<unsigned long>(st.st_mode & 07777);
    node.size = static_cast<unsigned long long>(st.st_size);
    std::vector<char> capability;
    if (node.regular && attributeValue(fd, kCapability, capability) == 0) {
      node.capability.assign(capability.begin(), capability.end());
    }
    return 0;
  }
  return EAGAIN;
}

bool directoryIsAppendOnly(const std::string& directory) {
#if defined(STATX_ATTR_APPEND)
  // statx needs no read permission on the directory; the ioctl below does.
  struct statx st {};
  if (::statx(AT_FDCWD, directory.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE, &st) == 0 &&
      (st.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
    return (st.stx_attributes & STATX_ATTR_APPEND) != 0;
  }
#endif
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  ::close(fd);
  return appendOnly;
}

int lockForWriting(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // The record lock first, then flock(2), which Linux keeps apart from
  // record locks; both within the one wait, and in that order in every run.
  bool recordLocked = false;
  for (int wait = 0;; ++wait) {
    if (!recordLocked) {
#ifdef F_OFD_SETLK
      recordLocked = ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
#else
      recordLocked = ::fcntl(fd, F_SETLK, &whole) == 0;
#endif
      const int err = recordLocked ? 0 : errno;
      // A file system without locks leaves the file as a plain write does.
      if (err == ENOLCK || err == EINVAL || err == ENOTSUP) recordLocked = true;
      if (err != 0 && !recordLocked && err != EAGAIN && err != EACCES) return err;
    }
    if (recordLocked) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return 0;
    }
    if (wait >= kLockWaits) return EAGAIN;
    pauseOneStep();
  }
}

int allocateFile(int fd, unsigned long long size) {
  if (size == 0) return 0;
  // fallocate does not check the file-size limit; the write would, after
  // changing the old bytes up to it.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) return EFBIG;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
  const int err = errno;
  if (err != EOPNOTSUPP && err != ENOSYS) return err;
  // Where blocks cannot be reserved, the room past the old end is taken by
  // writing zeros there, which a failure cuts off again; the old bytes are
  // never touched. (The old bytes' own blocks are there already.)
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const auto old = static_cast<unsigned long long>(st.st_size);
  if (size <= old) return 0;
  static const char zeros[1 << 16] = {};
  for (unsigned long long at = old; at < size;) {
    const std::size_t step = static_cast<std::size_t>(std::min<unsigned long long>(sizeof zeros, size - at));
    const ssize_t put = ::pwrite(fd, zeros, step, static_cast<off_t>(at));
    if (put <= 0) {
      const int failed = put < 0 ? errno : EIO;
      while (::ftruncate(fd, static_cast<off_t>(old)) != 0 && errno == EINTR) {
      }
      return failed;
    }
    at += static_cast<unsigned long long>(put);
  }
  return 0;
}

int restorePrivileges(int fd, const OutputNode& before, unsigned long& lost) {
  constexpr mode_t kSetId = S_ISUID | S_ISGID;
  static_assert(S_ISUID == kSetUserIdBit && S_ISGID == kSetGroupIdBit, "set-ID bits");
  static_assert((kCapabilityBit & 07777) == 0, "no mode bit");
  const unsigned long mode = before.mode;
  lost = 0;
  if (!before.capability.empty()) {
    std::vector<char> now;
    if (attributeValue(fd, kCapability, now) != 0 || std::string(now.begin(), now.end()) != before.capability) {
      if (::fsetxattr(fd, kCapability, before.capability.data(), before.capability.size(), 0) != 0) {
        lost |= kCapabilityBit;
      }
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if ((st.st_mode & kSetId) == (mode & kSetId)) return lost == 0 ? 0 : EPERM;
  // Set again with the other bits as they are now; the system drops what
  // the user may not set.
  if (::fchmod(fd, (st.st_mode & 07777 & ~kSetId) | (static_cast<mode_t>(mode) & kSetId)) != 0 ||
      ::fstat(fd, &st) != 0) {
    st.st_mode &= ~kSetId;
  }
  lost |= mode & kSetId & ~static_cast<unsigned long>(st.st_mode);
  return lost == 0 ? 0 : EPERM;
}

int copyAttributes(int fd, int existing) {
  std::vector<std::string> oldNames;
  std::vector<std::string> newNames;
  if (const int err = attributeNames(existing, oldNames)) return err;
  if (const int err = attributeNames(fd, newNames)) return err;
  std::vector<char> value;
  for (const std::string& name : oldNames) {
    if (name == kAccessAcl) continue;
    if (const int err = attributeValue(existing, name, value)) return err;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  for (const std::string& name : newNames) {
    if (name == kAccessAcl || std::find(oldNames.begin(), oldNames.end(), name) != oldNames.end()) continue;
    if (::fremovexattr(fd, name.c_str()) != 0) return errno;
  }
  return 0;
}

// A file system without flags, or without project IDs.
bool noSuchAttributes(int err) { return err == ENOTTY || err == ENOTSUP || err == EINVAL; }

int getFileFlags(int fd, FileFlags& flags) {
  flags = FileFlags{};
  // The flags are an int to the kernel, whatever the ioctl's name says.
  int got = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &got) != 0) return noSuchAttributes(errno) ? 0 : errno;
  flags.flags = static_cast<unsigned int>(got);
  struct fsxattr attributes {};
  if (::ioctl(fd, FS_IOC_FSGETXATTR, &attributes) != 0) return noSuchAttributes(errno) ? 0 : errno;
  flags.project = attributes.fsx_projid;
  return 0;
}

int setFileFlags(int fd, const FileFlags& flags) {
  const int set = static_cast<int>(static_cast<unsigned int>(flags.flags));
  if (::ioctl(fd, FS_IOC_SETFLAGS, &set) != 0) return errno;
  struct fsxattr attributes {};
  if (::ioctl(fd, FS_IOC_FSGETXATTR, &attributes) != 0) return flags.project == 0 ? 0 : errno;
  if (attributes.fsx_projid == flags.project) return 0;
  attributes.fsx_projid = static_cast<__u32>(flags.project);
  return ::ioctl(fd, FS_IOC_FSSETXATTR, &attributes) == 0 ? 0 : errno;
}

int copyPermissions(int fd, int existing) {
  struct stat old {};
  if (::fstat(existing, &old) != 0) return errno;
  // The ACL first: setting it sets the group bits to its mask, which the
  // old file's group bits are too; fchmod then sets every bit exactly.
  std::vector<char> acl;
  const int err = attributeValue(existing, kAccessAcl, acl);
  if (err == 0) {
    if (::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) != 0) return errno;
  } else if (err != ENODATA && err != ENOTSUP) {
    return err;
  } else if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return errno;
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return errno;
  // Some bits are dropped silently (the set-group-ID bit for a group that
  // the user is not in): the file would not be what it was.
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if ((now.st_mode & 07777) != (old.st_mode & 07777) || now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    return EPERM;
  }
  return 0;
}

int giveNewFilePermissions(int fd, const std::string& directory) {
  mode_t mode = 0;
  std::vector<char> acl;
  if (const int err = pathAttributeValue(directory, kDefaultAcl, acl)) {
    if (err != ENODATA && err != ENOTSUP) return err;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  } else {
    mode = creationModeUnderAcl(acl, 0666);
  }
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

}  // namespace platform
