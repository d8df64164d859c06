#include "listfiles/replacementFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fakeFileSystem.h"
#include "tests/support/temporaryKinds.h"
#include "tests/support/scratchDir.h"

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#endif

namespace fs = std::filesystem;

namespace {

const std::string oldBytes = "old line one\nold line two, which is longer than the new contents\n";

// Every behaviour holds for either kind of temporary file: the unnamed one
// where the file system allows it, and the named one that is used elsewhere.
class ReplacementFileOfKind : public testing::TestWithParam<Temporary> {
 protected:
  int replaceWith(const std::string& path, const std::string& bytes) const {
    FileSystemOfKind system(GetParam());
    ReplacementFile file(path, system);
    int err = file.open();
    if (err == 0) err = file.write(bytes);
    if (err == 0) err = file.commit();
    return err;
  }
};

std::string kindName(const testing::TestParamInfo<Temporary>& kind) {
  return kind.param == Temporary::named ? "named" : "unnamedWherePossible";
}

#ifndef _WIN32
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};

// An ACL in the form of its extended attribute: version 2, then the
// entries, which must come in order of tag and id.
std::string aclXattr(std::initializer_list<AclEntry> entries) {
  std::string bytes(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(&bytes[0], &version, 4);
  for (const AclEntry& entry : entries) {
    char raw[8];
    std::memcpy(raw, &entry.tag, 2);
    std::memcpy(raw + 2, &entry.perm, 2);
    std::memcpy(raw + 4, &entry.id, 4);
    bytes.append(raw, 8);
  }
  return bytes;
}

// Every extended attribute of `path`, ACLs included, by name.
std::map<std::string, std::string> attributesOf(const char* path) {
  std::map<std::string, std::string> found;
  char names[4096];
  const ssize_t size = ::listxattr(path, names, sizeof names);
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t length = ::getxattr(path, names + at, value, sizeof value);
    found[names + at] = length < 0 ? "<unreadable>" : std::string(value, static_cast<std::size_t>(length));
  }
  return found;
}
#endif

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacementFileOfKind,
                         testing::Values(Temporary::unnamedWherePossible, Temporary::named), kindName);

TEST_P(ReplacementFileOfKind, ReplacesTheWholeFileAndLeavesNothingElse) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  EXPECT_EQ(0, replaceWith("list.txt", "new\n"));
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", "new\n"}}), filesIn("."));

  EXPECT_EQ(0, replaceWith("fresh.txt", ""));
  EXPECT_EQ("", readFile("fresh.txt"));
  EXPECT_EQ(2U, filesIn(".").size());
}

#ifndef _WIN32
TEST_P(ReplacementFileOfKind, KeepsThePermissionBitsOfTheOldFile) {
  ScratchDir dir;
  std::vector<fs::perms> modes = {fs::perms(0640), fs::perms(0755), fs::perms(0600)};
  if (geteuid() == 0) modes.push_back(fs::perms(0444));  // root may write a read-only file
  for (const fs::perms mode : modes) {
    writeFile("list.txt", oldBytes);
    fs::permissions("list.txt", mode);
    EXPECT_EQ(0, replaceWith("list.txt", "new\n"));
    EXPECT_EQ("new\n", readFile("list.txt"));
    EXPECT_EQ(mode, fs::status("list.txt").permissions() & fs::perms::all);
    fs::permissions("list.txt", fs::perms::owner_write, fs::perm_options::add);
  }
}
#endif

#ifndef _WIN32
// Writing a read-only file fails for its owner too, and a replacement must
// not get round that by renaming over it. (Root may write it: the end-to-end
// tests check this case as an unprivileged user.)
TEST_P(ReplacementFileOfKind, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  fs::permissions("list.txt", fs::perms(0444));
  EXPECT_EQ(EACCES, replaceWith("list.txt", "new\n"));
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", oldBytes}}), filesIn("."));
  EXPECT_EQ(fs::perms(0444), fs::status("list.txt").permissions() & fs::perms::all);
}

// A destination that is a symbolic link stays one, and the file it leads to
// is written in place, as a plain write through the name would: an existing
// file, a file not there yet, a file in another directory, and a link to a
// link. A file with a second name is written in place too, so that both
// names show the new contents.
TEST_P(ReplacementFileOfKind, LinksAndHardLinkedFilesAreWrittenInPlace) {
  ScratchDir dir;
  fs::create_directory("elsewhere");
  writeFile("target.txt", oldBytes);
  fs::permissions("target.txt", fs::perms(0640));
  fs::create_symlink("target.txt", "link.txt");
  fs::create_symlink("absent.txt", "dangling.txt");
  fs::create_symlink("elsewhere/inner.txt", "deep.txt");
  fs::create_symlink("link.txt", "second.txt");
  writeFile("elsewhere/linked.txt", oldBytes);
  fs::create_hard_link("elsewhere/linked.txt", "hard.txt");
  const auto inode = [](const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = inode("target.txt");

  const std::vector<std::pair<std::string, std::string>> writes = {{"link.txt", "new\n"},
                                                                   {"dangling.txt", "made\n"},
                                                                   {"deep.txt", "deep\n"},
                                                                   {"second.txt", "again\n"},
                                                                   {"hard.txt", "both\n"}};
  for (const auto& [name, bytes] : writes) {
    FileSystemOfKind system(GetParam());
    ReplacementFile file(name, system);
    ASSERT_EQ(0, file.open()) << name;
    EXPECT_EQ(ReplacementFile::Method::inPlace, file.outputPlan().method) << name;
    EXPECT_EQ(0, file.write(bytes)) << name;
    EXPECT_EQ(0, file.commit()) << name;
  }

  for (const char* link : {"link.txt", "dangling.txt", "deep.txt", "second.txt"})
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link << " is no longer a link";
  // (filesIn reads through the links.)
  EXPECT_EQ((std::map<std::string, std::string>{{"target.txt", "again\n"},
                                                {"link.txt", "again\n"},
                                                {"second.txt", "again\n"},
                                                {"absent.txt", "made\n"},
                                                {"dangling.txt", "made\n"},
                                                {"deep.txt", "deep\n"},
                                                {"hard.txt", "both\n"}}),
            filesIn("."));
  EXPECT_EQ((std::map<std::string, std::string>{{"inner.txt", "deep\n"}, {"linked.txt", "both\n"}}),
            filesIn("elsewhere"));
  EXPECT_EQ(fs::perms(0640), fs::status("target.txt").permissions() & fs::perms::all);
  EXPECT_EQ(before, inode("target.txt"));
  EXPECT_EQ(2U, fs::hard_link_count("hard.txt"));
}

// A device is written to as it is: neither replaced nor truncated.
TEST_P(ReplacementFileOfKind, DeviceIsWrittenAsItIs) {
  ScratchDir dir;
  fs::create_symlink("/dev/null", "null.txt");
  FileSystemOfKind system(GetParam());
  ReplacementFile file("null.txt", system);
  ASSERT_EQ(0, file.open());
  EXPECT_EQ(ReplacementFile::Method::asIs, file.outputPlan().method);
  EXPECT_EQ(0, file.write("gone\n"));
  EXPECT_EQ(0, file.commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ("/dev/null", fs::read_symlink("null.txt"));
}

// The new file takes the old one's permission bits, access ACL (with a
// mask wider than the owning group's entry, which must not leak into the
// group bits) and extended attributes, and loses those that it got from the
// directory but the old file lacks.
TEST_P(ReplacementFileOfKind, KeepsTheAclAndExtendedAttributesOfTheOldFile) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  fs::permissions("list.txt", fs::perms(0640));
  // user::rw- user:1:rw- group::r-- mask::rw- other::---
  const std::string acl = aclXattr({{0x01, 6, ~0U}, {0x02, 6, 1}, {0x04, 4, ~0U}, {0x10, 6, ~0U}, {0x20, 0, ~0U}});
  if (::setxattr("list.txt", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      ::setxattr("list.txt", "user.origin", "deck", 4, 0) != 0) {
    GTEST_SKIP() << "no ACLs or user attributes here: " << std::strerror(errno);
  }
  // A default ACL that a new file in the directory would inherit.
  const std::string inherited = aclXattr({{0x01, 7, ~0U}, {0x04, 5, ~0U}, {0x20, 5, ~0U}});
  ASSERT_EQ(0, ::setxattr(".", "system.posix_acl_default", inherited.data(), inherited.size(), 0));
  const std::map<std::string, std::string> before = attributesOf("list.txt");
  const fs::perms mode = fs::status("list.txt").permissions() & fs::perms::all;

  FileSystemOfKind system(GetParam());
  ReplacementFile file("list.txt", system);
  ASSERT_EQ(0, file.open());
  EXPECT_EQ(ReplacementFile::Method::replace, file.outputPlan().method);
  ASSERT_EQ(0, file.write("new\n"));
  ASSERT_EQ(0, file.commit());
  EXPECT_EQ("new\n", readFile("list.txt"));
  EXPECT_EQ(before, attributesOf("list.txt"));
  EXPECT_EQ(fs::perms(0660), mode);  // the group bits show the mask, as before
  EXPECT_EQ(mode, fs::status("list.txt").permissions() & fs::perms::all);
}

// A new file gets what a plain open with 0666 gives: the umask where the
// directory has no default ACL, the default ACL (and no umask) where it has
// one, whichever kind of temporary file held it.
TEST_P(ReplacementFileOfKind, NewFileGetsWhatAPlainOpenGives) {
  ScratchDir dir;
  const mode_t umaskBefore = ::umask(027);
  const auto plainOpen = [](const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) ::close(fd);
  };
  plainOpen("plain-umask.txt");
  EXPECT_EQ(0, replaceWith("new-umask.txt", "new\n"));
  EXPECT_EQ(fs::perms(0640), fs::status("new-umask.txt").permissions() & fs::perms::all);

  // user::rw- user:1:r-- group::rwx mask::r-x other::r--
  const std::string inherited =
      aclXattr({{0x01, 6, ~0U}, {0x02, 4, 1}, {0x04, 7, ~0U}, {0x10, 5, ~0U}, {0x20, 4, ~0U}});
  if (::setxattr(".", "system.posix_acl_default", inherited.data(), inherited.size(), 0) == 0) {
    plainOpen("plain-acl.txt");
    EXPECT_EQ(0, replaceWith("new-acl.txt", "new\n"));
    EXPECT_EQ(fs::status("plain-acl.txt").permissions(), fs::status("new-acl.txt").permissions());
    EXPECT_EQ(attributesOf("plain-acl.txt"), attributesOf("new-acl.txt"));
    EXPECT_EQ(1U, attributesOf("new-acl.txt").count("system.posix_acl_access"));
  }
  ::umask(umaskBefore);
}

// As root, a file of another user is replaced by one of that user and group.
TEST_P(ReplacementFileOfKind, KeepsTheOwnerAndGroupOfTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  ASSERT_EQ(0, ::chown("list.txt", 65534, 65534));
  FileSystemOfKind system(GetParam());
  ReplacementFile file("list.txt", system);
  ASSERT_EQ(0, file.open());
  EXPECT_EQ(ReplacementFile::Method::replace, file.outputPlan().method);
  ASSERT_EQ(0, file.write("new\n"));
  ASSERT_EQ(0, file.commit());
  struct stat st {};
  ASSERT_EQ(0, ::stat("list.txt", &st));
  EXPECT_EQ(65534U, st.st_uid);
  EXPECT_EQ(65534U, st.st_gid);
  EXPECT_EQ("new\n", readFile("list.txt"));
}
#endif

TEST_P(ReplacementFileOfKind, FailureLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  fs::create_directory("taken.txt");
  writeFile("taken.txt/inside", "x");

  {  // Abandoned before commit.
    FileSystemOfKind system(GetParam());
    ReplacementFile file("list.txt", system);
    ASSERT_EQ(0, file.open());
    EXPECT_EQ(0, file.write("partial"));
  }
  // The destination is a directory: the rename fails, whoever runs it.
  EXPECT_NE(0, replaceWith("taken.txt", "new\n"));
  // The directory does not exist: the temporary file cannot be created.
  EXPECT_EQ(ENOENT, replaceWith("nowhere/list.txt", "new\n"));

  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", oldBytes}}), filesIn("."));
  EXPECT_EQ("x", readFile("taken.txt/inside"));
  EXPECT_EQ(2, std::distance(fs::directory_iterator("."), fs::directory_iterator()));
}

#ifndef _WIN32
TEST_P(ReplacementFileOfKind, WriteCutShortLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  // In a child, so that the file-size limit binds only there.
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    FileSystemOfKind system(GetParam());
    ReplacementFile file("list.txt", system);
    int err = file.open();
    for (int i = 0; err == 0 && i < 100; ++i) err = file.write(std::string(100, 'x'));
    if (err == 0) err = file.commit();
    _exit(err == EFBIG ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(child, waitpid(child, &wstatus, 0));
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(0, WEXITSTATUS(wstatus)) << "the write did not fail with EFBIG";
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", oldBytes}}), filesIn("."));
}
#endif

// Until commit() the new contents are in a file of their own: without a name
// where the file system allows it, else under a temporary name beside the
// destination. Either way the destination keeps its old bytes meanwhile.
TEST_P(ReplacementFileOfKind, NewContentsWaitInAFileOfTheirOwn) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  fs::permissions("list.txt", fs::perms(0644));
  FileSystemOfKind system(GetParam());
  ReplacementFile file("list.txt", system);
  ASSERT_EQ(0, file.open());
  ASSERT_EQ(0, file.write("new\n"));
  const auto files = filesIn(".");
  EXPECT_EQ(oldBytes, readFile("list.txt"));
  if (file.unnamed()) {
    EXPECT_EQ(1U, files.size());
  } else {
#ifdef __linux__
    // Linux file systems without O_TMPFILE are rare; /tmp is not one of them.
    EXPECT_EQ(Temporary::named, GetParam()) << "no unnamed file in " << dir.path();
#endif
    ASSERT_EQ(2U, files.size());
    const std::string name = files.begin()->first;  // "." sorts first
    EXPECT_EQ(0U, name.rfind(".list.txt.", 0)) << name;
#ifndef _WIN32  // Windows has no mode bits, only a read-only attribute
    // Readable by its owner alone until it is complete.
    EXPECT_EQ(fs::perms(0600), fs::status(name).permissions() & fs::perms::all);
#endif
  }
  EXPECT_EQ(0, file.commit());
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", "new\n"}}), filesIn("."));
#ifndef _WIN32
  EXPECT_EQ(fs::perms(0644), fs::status("list.txt").permissions() & fs::perms::all);
#endif
}

#ifdef __linux__
// In a directory that lets no name go (chattr +a, as root), a new output
// gets its name only once it is complete, from either kind of temporary
// file (where there is no file without a name, the name is made by
// commit()): a run that stops before that leaves no name there.
TEST_P(ReplacementFileOfKind, AppendOnlyDirectoryGetsANewNameOnlyWhole) {
  ScratchDir dir;
  fs::create_directory("kept");
  struct AppendOnly {
    int fd = ::open("kept", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool set(bool on) const {
      int flags = 0;
      if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
      flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
      return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~AppendOnly() {
      set(false);
      if (fd >= 0) ::close(fd);
    }
  } appendOnly;
  if (!appendOnly.set(true)) GTEST_SKIP() << "no chattr +a here (needs root and a file system that has it)";
  {
    FileSystemOfKind system(GetParam());
    ReplacementFile file("kept/list.txt", system);
    ASSERT_EQ(0, file.open());
    ASSERT_EQ(0, file.write("new\n"));
    EXPECT_TRUE(fs::is_empty("kept")) << "a name before commit()";
  }
  EXPECT_TRUE(fs::is_empty("kept")) << "a name left by a write given up before commit()";
  EXPECT_EQ(0, replaceWith("kept/list.txt", "new\n"));
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", "new\n"}}), filesIn("kept"));
}
#endif

// A temporary name is hidden, stays in the destination's directory and
// never passes the file-name limit, however long the name.
TEST(ReplacementFileTemporaryName, HiddenBesideTheFileAndWithinTheLimit) {
  EXPECT_EQ(".list.txt.000042.tmp", ReplacementFile::temporaryName("list.txt", 42));
  EXPECT_EQ("dir/sub/.list.txt.123456.tmp", ReplacementFile::temporaryName("dir/sub/list.txt", 123456));
  for (const std::size_t length : {243U, 244U, 250U, 255U}) {
    const std::string name(length, 'n');
    const std::string temporary = ReplacementFile::temporaryName("dir/" + name, 7);
    EXPECT_EQ(0U, temporary.rfind("dir/.", 0));
    EXPECT_EQ(std::min<std::size_t>(length + 12, 255), temporary.size() - 4) << length;
  }
}

#ifndef _WIN32
namespace {

// A child process that holds a replacement of "list.txt" open, half
// written, and waits; `before` runs in it first.
struct WaitingChild {
  pid_t pid = -1;
  int ready = -1;  // readable once the child has opened and written

  template <typename Before>
  WaitingChild(Temporary kind, Before before) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(pipeEnds[0]);
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
      before();
      platform::removeTemporariesOnInterrupt();
      FileSystemOfKind system(kind);
      ReplacementFile file("list.txt", system);
      if (file.open() != 0 || file.write("partial new contents") != 0) ::_exit(3);
      std::fflush(nullptr);
      if (::write(pipeEnds[1], "r", 1) != 1) ::_exit(4);
      for (;;) ::pause();
    }
    ::close(pipeEnds[1]);
    ready = pipeEnds[0];
  }
  ~WaitingChild() {
    if (ready >= 0) ::close(ready);
  }

  bool waitUntilReady() const {
    char byte = 0;
    return ::read(ready, &byte, 1) == 1;
  }
  // How the child ended: the signal that ended it, or -1.
  int endingSignal() const {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }
};

}  // namespace

// An interrupt while the new contents are being written removes the
// temporary file and ends the process by that very signal; the old file is
// untouched. A signal that was ignored from the start stays ignored.
TEST_P(ReplacementFileOfKind, InterruptLeavesTheOldFileAndNoTemporaryFile) {
  ScratchDir dir;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    writeFile("list.txt", oldBytes);
    WaitingChild child(GetParam(), [] {});
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.waitUntilReady());
    ::kill(child.pid, signal);
    EXPECT_EQ(signal, child.endingSignal());
    EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", oldBytes}}), filesIn(".")) << strsignal(signal);
  }

  WaitingChild nohup(GetParam(), [] { std::signal(SIGHUP, SIG_IGN); });
  ASSERT_TRUE(nohup.waitUntilReady());
  ::kill(nohup.pid, SIGHUP);
  ::kill(nohup.pid, SIGTERM);
  EXPECT_EQ(SIGTERM, nohup.endingSignal());
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", oldBytes}}), filesIn("."));
}

// An interrupt that comes while interrupts are held takes effect when they
// are released, and still removes the temporary file.
TEST(InterruptsHeld, AnInterruptWaitsForTheRelease) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  int pipeEnds[2];
  ASSERT_EQ(0, ::pipe(pipeEnds));
  const pid_t child = ::fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    std::signal(SIGTERM, SIG_DFL);
    platform::removeTemporariesOnInterrupt();
    FileSystemOfKind system(Temporary::named);
    ReplacementFile file("list.txt", system);
    if (file.open() != 0) ::_exit(3);
    {
      platform::InterruptsHeld held;
      ::raise(SIGTERM);
      if (::write(pipeEnds[1], "h", 1) != 1) ::_exit(5);  // still running
    }
    ::_exit(4);
  }
  ::close(pipeEnds[1]);
  char byte = 0;
  EXPECT_EQ(1, ::read(pipeEnds[0], &byte, 1));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", oldBytes}}), filesIn("."));
}
#endif

namespace {

using Method = OutputMethod;
using Reason = OutputReason;

const std::string oldContents = "the old contents, longer than the new\n";

// File flags, with Linux's values.
constexpr unsigned long kNoDumpFlag = 0x00000040;       // d
constexpr unsigned long kJournalDataFlag = 0x00004000;  // j
constexpr unsigned long kNoCowFlag = 0x00800000;        // C
constexpr unsigned long kNoCompressFlag = 0x00000400;   // m
constexpr unsigned long kDaxFlag = 0x02000000;          // x
constexpr unsigned long kProjectFlag = 0x20000000;      // P
constexpr unsigned long kExtentsFlag = 0x00080000;      // e, set by the file system
constexpr unsigned long kInlineDataFlag = 0x10000000;   // N, set by the file system
#ifdef __linux__
static_assert(kNoDumpFlag == FS_NODUMP_FL && kJournalDataFlag == FS_JOURNAL_DATA_FL && kNoCowFlag == FS_NOCOW_FL &&
                  kNoCompressFlag == FS_NOCOMP_FL && kProjectFlag == FS_PROJINHERIT_FL &&
                  kExtentsFlag == FS_EXTENT_FL && kInlineDataFlag == FS_INLINE_DATA_FL,
              "Linux's file flags");
#endif

// What a write through the fake gave.
struct FakeWrite {
  int err = 0;
  Method method = Method::fail;
  Reason reason = Reason::newName;
  bool incomplete = false;
  bool lockedElsewhere = false;
  unsigned long privilegesLost = 0;
  bool replacesExistingFile = false;
};

FakeWrite writeThroughFake(FakeFileSystem& fs, Temporary kind, const std::string& bytes) {
  FileSystemOfKind seen(kind, fs);
  ReplacementFile file("out.txt", seen);
  FakeWrite result;
  result.err = file.open();
  // In two pieces, as a list is written in chunks.
  if (result.err == 0) result.err = file.write(bytes.substr(0, bytes.size() / 2));
  if (result.err == 0) result.err = file.write(bytes.substr(bytes.size() / 2));
  if (result.err == 0) result.err = file.commit();
  result.method = file.outputPlan().method;
  result.reason = file.outputPlan().reason;
  result.incomplete = file.leftIncomplete();
  result.lockedElsewhere = file.lockedElsewhere();
  result.privilegesLost = file.privilegesLost();
  result.replacesExistingFile = file.replacesExistingFile();
  return result;
}

bool madeANewFile(const FakeFileSystem& fs) {
  return std::count(fs.calls.begin(), fs.calls.end(), "createUnnamed") +
             std::count(fs.calls.begin(), fs.calls.end(), "createFile") >
         0;
}

}  // namespace

// Each way an output can go, and each fallback, on a fake file system that
// refuses what the case says: the outcome, what the name holds afterwards,
// whether it is still the same file, and that no other name and no open
// file is left, with either kind of temporary file.
TEST_P(ReplacementFileOfKind, EachPathOnAFakeFileSystem) {
  const std::string newContents = "the new contents of the file, longer than the old ones were\n";
  const std::string shorter = "new\n";
  struct Case {
    const char* what;
    std::function<void(FakeFileSystem&)> setup;
    std::string bytes;
    int err;
    Method method;
    Reason reason;
    std::string after;  // what out.txt holds afterwards
    bool sameFile;      // out.txt is the file it was
  };
  const auto refuse = [](const char* call, int err) { return [=](FakeFileSystem& fs) { fs.refuse[call] = err; }; };
  // The first bytes that differ: "the n" over "the o".
  const std::string cutAtSix = newContents.substr(0, 6) + oldContents.substr(6);
  const Case cases[] = {
      {"a file of its own", [](FakeFileSystem&) {}, shorter, 0, Method::replace, Reason::ownFile, shorter, false},
      {"chown refused", refuse("copyOwner", EPERM), shorter, 0, Method::inPlace, Reason::ownerNotCarried, shorter,
       true},
      {"an attribute refused", refuse("copyAttributes", EPERM), shorter, 0, Method::inPlace,
       Reason::attributesNotCarried, shorter, true},
      {"file flags refused",
       [](FakeFileSystem& fs) { fs.names["out.txt"]->flags.flags = kNoDumpFlag, fs.refuse["setFlags"] = EPERM; },
       shorter, 0, Method::inPlace, Reason::flagsNotCarried, shorter, true},
      {"the mode not carried", refuse("copyPermissions", EPERM), newContents, 0, Method::inPlace,
       Reason::permissionsNotCarried, newContents, true},
      {"no new file in the directory",
       [](FakeFileSystem& fs) { fs.refuse["createUnnamed"] = fs.refuse["createFile"] = EACCES; }, shorter, 0,
       Method::inPlace, Reason::newFileRefused, shorter, true},
      {"the rename refused (EPERM)", refuse("rename", EPERM), newContents, 0, Method::inPlace, Reason::renameRefused,
       newContents, true},
      {"the rename refused (EBUSY)", refuse("rename", EBUSY), shorter, 0, Method::inPlace, Reason::renameRefused,
       shorter, true},
      {"a mount point", [](FakeFileSystem& fs) { fs.shape.mountPoint = true; }, shorter, 0, Method::inPlace,
       Reason::mountPoint, shorter, true},
      {"an append-only directory", [](FakeFileSystem& fs) { fs.appendOnly = true; }, shorter, 0, Method::inPlace,
       Reason::appendOnlyDirectory, shorter, true},
      {"a symbolic link", [](FakeFileSystem& fs) { fs.shape.nameIsLink = true; }, shorter, 0, Method::inPlace,
       Reason::symbolicLink, shorter, true},
      {"a hard link", [](FakeFileSystem& fs) { fs.shape.links = 2; }, shorter, 0, Method::inPlace, Reason::hardLinks,
       shorter, true},
      {"a device", [](FakeFileSystem& fs) { fs.shape.regular = false; }, shorter, 0, Method::asIs, Reason::notRegular,
       shorter + oldContents.substr(shorter.size()), true},
      {"a full disk in place: nothing changed", [](FakeFileSystem& fs) { fs.shape.links = 2, fs.room = 10; },
       newContents, ENOSPC, Method::inPlace, Reason::hardLinks, oldContents, true},
      {"a disk that fills at byte 10 of a replacement", [](FakeFileSystem& fs) { fs.room = 10; }, newContents, ENOSPC,
       Method::replace, Reason::ownFile, oldContents, true},
      {"an I/O error at byte 6 in place", [](FakeFileSystem& fs) { fs.shape.links = 2, fs.ioErrorAfter = 6; },
       newContents, EIO, Method::inPlace, Reason::hardLinks, cutAtSix, true},
      {"a lock held elsewhere", [](FakeFileSystem& fs) { fs.shape.links = 2, fs.refuse["lock"] = EAGAIN; }, shorter,
       EAGAIN, Method::inPlace, Reason::hardLinks, oldContents, true},
      {"a file-size limit below the new contents in place: nothing changed",
       [](FakeFileSystem& fs) { fs.shape.links = 2, fs.sizeLimit = 10; }, newContents, EFBIG, Method::inPlace,
       Reason::hardLinks, oldContents, true},
      {"the same without fallocate",
       [](FakeFileSystem& fs) { fs.shape.links = 2, fs.sizeLimit = 10, fs.noFallocate = true; }, newContents, EFBIG,
       Method::inPlace, Reason::hardLinks, oldContents, true},
      {"an I/O error at the first byte in place: nothing changed, the room given back",
       [](FakeFileSystem& fs) { fs.shape.links = 2, fs.ioErrorAfter = 0, fs.noFallocate = true; }, newContents, EIO,
       Method::inPlace, Reason::hardLinks, oldContents, true},
      {"a project ID", [](FakeFileSystem& fs) { fs.names["out.txt"]->flags.project = 4242; }, shorter, 0,
       Method::replace, Reason::ownFile, shorter, false},
      {"a project ID that cannot be set",
       [](FakeFileSystem& fs) { fs.names["out.txt"]->flags.project = 4242, fs.refuse["setFlags"] = EPERM; }, shorter, 0,
       Method::inPlace, Reason::flagsNotCarried, shorter, true},
      {"a set-ID bit that cannot be set again",
       [](FakeFileSystem& fs) {
         fs.shape.links = 2, fs.names["out.txt"]->mode = 02755, fs.refuse["restorePrivileges"] = EPERM;
       },
       shorter, 0, Method::inPlace, Reason::hardLinks, shorter, true},
  };
  for (const Case& c : cases) {
    if (c.reason == Reason::renameRefused && GetParam() == Temporary::named && !platform::renamesOpenFiles()) {
      continue;  // the named file is closed for the rename there, and the refusal is the output's failure
    }
    FakeFileSystem fs;
    fs.shape.regular = true;
    fs.shape.links = 1;
    const FakeFileSystem::FilePtr before = fs.put("out.txt", oldContents);
    c.setup(fs);
    const FakeWrite result = writeThroughFake(fs, GetParam(), c.bytes);
    EXPECT_EQ(c.err, result.err) << c.what;
    EXPECT_EQ(static_cast<int>(c.method), static_cast<int>(result.method)) << c.what;
    EXPECT_EQ(static_cast<int>(c.reason), static_cast<int>(result.reason)) << c.what;
    ASSERT_EQ(1U, fs.names.size()) << c.what << ": a temporary name is left";
    ASSERT_EQ(1U, fs.names.count("out.txt")) << c.what;
    EXPECT_EQ(c.after, fs.names["out.txt"]->bytes) << c.what;
    EXPECT_EQ(c.sameFile, fs.names["out.txt"] == before) << c.what;
    EXPECT_EQ(0U, fs.openFiles()) << c.what;
    // Only a failure after the first changed byte leaves the file incomplete.
    EXPECT_EQ(c.after != oldContents && c.err != 0, result.incomplete) << c.what;
    EXPECT_EQ(before->flags.project, fs.names["out.txt"]->flags.project) << c.what;
    EXPECT_EQ(c.err == EAGAIN, result.lockedElsewhere) << c.what;
    EXPECT_EQ(c.method == Method::replace, result.replacesExistingFile) << c.what;
    EXPECT_EQ(fs.refuse.count("restorePrivileges") != 0 ? platform::kSetGroupIdBit : 0, result.privilegesLost)
        << c.what;
    // Where the facts known at the start decide, no new file is ever made.
    if (c.reason == Reason::mountPoint || c.reason == Reason::appendOnlyDirectory || c.reason == Reason::hardLinks ||
        c.reason == Reason::symbolicLink || c.reason == Reason::notRegular) {
      EXPECT_FALSE(madeANewFile(fs)) << c.what;
    }
  }
}

// A new name in an append-only directory on a file system without unnamed
// files is made only by commit(), once all its contents are there: a run
// that fails or stops before that leaves no name, and a name that another
// run made meanwhile is written in place. Only a failure after the name
// was made can leave it, as the directory lets no name go: a full disk
// when its room is taken leaves it empty.
TEST_P(ReplacementFileOfKind, NewNameMadeOnlyAtCommitOnAFakeFileSystem) {
  const std::string contents = "the new contents\n";
  const std::string otherRun = "another run's contents, which are longer\n";
  const struct {
    const char* what;
    std::function<void(FakeFileSystem&)> setup;
    std::function<void(FakeFileSystem&)> beforeCommit;
    bool commit;
    int err;
    Method method;
    const char* after;  // what out.txt holds afterwards; nullptr for no such name
  } cases[] = {
      {"written whole", [](FakeFileSystem&) {}, [](FakeFileSystem&) {}, true, 0, Method::create, "the new contents\n"},
      {"given up before commit", [](FakeFileSystem&) {}, [](FakeFileSystem&) {}, false, 0, Method::create, nullptr},
      {"the name cannot be made", [](FakeFileSystem& fs) { fs.refuse["createFile"] = ENOSPC; }, [](FakeFileSystem&) {},
       true, ENOSPC, Method::create, nullptr},
      {"a full disk once the name is made", [](FakeFileSystem& fs) { fs.room = 4; }, [](FakeFileSystem&) {}, true,
       ENOSPC, Method::create, ""},
      {"another run made the name meanwhile", [](FakeFileSystem&) {},
       [&](FakeFileSystem& fs) { fs.put("out.txt", otherRun); }, true, 0, Method::inPlace, "the new contents\n"},
  };
  for (const auto& c : cases) {
    FakeFileSystem fs;
    fs.shape.regular = true;
    fs.shape.links = 1;
    fs.appendOnly = true;
    fs.refuse["createUnnamed"] = ENOTSUP;
    c.setup(fs);
    int err = 0;
    Method method = Method::fail;
    {
      FileSystemOfKind seen(GetParam(), fs);
      ReplacementFile file("out.txt", seen);
      err = file.open();
      if (err == 0) err = file.write(contents);
      EXPECT_EQ(0U, fs.names.size()) << c.what << ": a name made before commit()";
      c.beforeCommit(fs);
      const FakeFileSystem::FilePtr before = fs.names.count("out.txt") != 0 ? fs.names["out.txt"] : nullptr;
      if (err == 0 && c.commit) err = file.commit();
      method = file.outputPlan().method;
      if (before != nullptr) {
        EXPECT_EQ(before, fs.names["out.txt"]) << c.what << ": not written in place";
      }
      EXPECT_FALSE(file.leftIncomplete()) << c.what;
    }
    EXPECT_EQ(c.err, err) << c.what;
    EXPECT_EQ(static_cast<int>(c.method), static_cast<int>(method)) << c.what;
    if (c.after == nullptr) {
      EXPECT_EQ(0U, fs.names.count("out.txt")) << c.what << ": the name was made";
    } else {
      ASSERT_EQ(1U, fs.names.count("out.txt")) << c.what;
      EXPECT_EQ(c.after, fs.names["out.txt"]->bytes) << c.what;
    }
    EXPECT_LE(fs.names.size(), 1U) << c.what << ": a temporary name is left";
    EXPECT_EQ(0U, fs.openFiles()) << c.what;
  }
}

// The file flags that chattr sets (the privileged j and x, C, m and P
// among them) go with a replacement, read back from the new file; where
// the file system refuses one or drops it without a word, the file is
// written in place instead. Flags that a file system sets itself are
// neither carried nor compared, and a settable flag that the new file got
// from its directory but the old one lacks is dropped.
TEST_P(ReplacementFileOfKind, FileFlagsOnAFakeFileSystem) {
  // s, u, c, S, d, A, t, D and T (FS_FL_USER_MODIFIABLE but i and a), and the five beyond those.
  const unsigned long everySettable =
      0x000380CFUL | kJournalDataFlag | kNoCowFlag | kNoCompressFlag | kDaxFlag | kProjectFlag;
  const struct {
    const char* what;
    unsigned long oldFlags;
    std::function<void(FakeFileSystem&)> setup;
    Method method;
    Reason reason;
    unsigned long flagsAfter;  // what out.txt has afterwards
  } cases[] = {
      {"no copy-on-write", kNoCowFlag, [](FakeFileSystem&) {}, Method::replace, Reason::ownFile, kNoCowFlag},
      {"no copy-on-write refused", kNoCowFlag, [](FakeFileSystem& fs) { fs.refuse["setFlags"] = EOPNOTSUPP; },
       Method::inPlace, Reason::flagsNotCarried, kNoCowFlag},
      {"no copy-on-write dropped without an error", kNoCowFlag,
       [](FakeFileSystem& fs) { fs.droppedFlags = kNoCowFlag; }, Method::inPlace, Reason::flagsNotCarried, kNoCowFlag},
      {"every settable flag", everySettable, [](FakeFileSystem&) {}, Method::replace, Reason::ownFile, everySettable},
      {"data journalling refused among others", kNoDumpFlag | kJournalDataFlag,
       [](FakeFileSystem& fs) { fs.droppedFlags = kJournalDataFlag; }, Method::inPlace, Reason::flagsNotCarried,
       kNoDumpFlag | kJournalDataFlag},
      {"a flag the directory gave the new file", 0, [](FakeFileSystem& fs) { fs.newFileFlags.flags = kNoDumpFlag; },
       Method::replace, Reason::ownFile, 0},
      {"flags the file system sets itself", kExtentsFlag | kInlineDataFlag,
       [](FakeFileSystem& fs) { fs.newFileFlags.flags = kExtentsFlag, fs.droppedFlags = kInlineDataFlag; },
       Method::replace, Reason::ownFile, kExtentsFlag},
  };
  for (const auto& c : cases) {
    FakeFileSystem fs;
    fs.shape.regular = true;
    fs.shape.links = 1;
    const FakeFileSystem::FilePtr before = fs.put("out.txt", oldContents);
    before->flags.flags = c.oldFlags;
    c.setup(fs);
    const FakeWrite result = writeThroughFake(fs, GetParam(), "new\n");
    EXPECT_EQ(0, result.err) << c.what;
    EXPECT_EQ(static_cast<int>(c.method), static_cast<int>(result.method)) << c.what;
    EXPECT_EQ(static_cast<int>(c.reason), static_cast<int>(result.reason)) << c.what;
    ASSERT_EQ(1U, fs.names.size()) << c.what << ": a temporary name is left";
    EXPECT_EQ("new\n", fs.names["out.txt"]->bytes) << c.what;
    EXPECT_EQ(c.method == Method::inPlace, fs.names["out.txt"] == before) << c.what;
    EXPECT_EQ(c.flagsAfter, fs.names["out.txt"]->flags.flags)
        << c.what << std::hex << ": flags 0x" << fs.names["out.txt"]->flags.flags;
    EXPECT_EQ(0U, fs.openFiles()) << c.what;
  }
}

// A new name: replaced onto it; where the directory lets no name go, the
// new file is linked at the name once complete where it can be made
// without a name, else made at its name; where it takes no new file, the
// output fails.
TEST_P(ReplacementFileOfKind, NewNameOnAFakeFileSystem) {
  const bool unnamed = GetParam() == Temporary::unnamedWherePossible;
  const struct {
    const char* what;
    std::function<void(FakeFileSystem&)> setup;
    int err;
    Method method;
    Reason reason;
  } cases[] = {
      {"a new name", [](FakeFileSystem&) {}, 0, Method::replace, Reason::newName},
      {"in an append-only directory", [](FakeFileSystem& fs) { fs.appendOnly = true; }, 0,
       unnamed ? Method::link : Method::create, Reason::appendOnlyDirectory},
      {"... without unnamed files",
       [](FakeFileSystem& fs) { fs.appendOnly = true, fs.refuse["createUnnamed"] = ENOTSUP; }, 0, Method::create,
       Reason::appendOnlyDirectory},
      {"the rename refused", [](FakeFileSystem& fs) { fs.refuse["rename"] = EPERM; }, 0,
       unnamed ? Method::link : Method::create, Reason::renameRefused},
      {"a directory that takes no new file",
       [](FakeFileSystem& fs) { fs.refuse["createUnnamed"] = fs.refuse["createFile"] = EACCES; }, EACCES, Method::fail,
       Reason::newFileRefused},
  };
  for (const auto& c : cases) {
    if (c.reason == Reason::renameRefused && !unnamed && !platform::renamesOpenFiles()) continue;
    FakeFileSystem fs;
    c.setup(fs);
    const FakeWrite result = writeThroughFake(fs, GetParam(), "new\n");
    EXPECT_EQ(c.err, result.err) << c.what;
    EXPECT_EQ(static_cast<int>(c.method), static_cast<int>(result.method)) << c.what;
    EXPECT_EQ(static_cast<int>(c.reason), static_cast<int>(result.reason)) << c.what;
    EXPECT_EQ(c.err == 0 ? 1U : 0U, fs.names.size()) << c.what << ": a temporary name is left, or none made";
    if (c.err == 0) {
      EXPECT_EQ("new\n", fs.names["out.txt"]->bytes) << c.what;
    }
    EXPECT_EQ(0U, fs.openFiles()) << c.what;
    // A directory that lets no name go never gets a temporary name.
    if (c.reason == Reason::appendOnlyDirectory) {
      EXPECT_EQ(0, std::count(fs.calls.begin(), fs.calls.end(), "rename")) << c.what;
    }
  }
}

// A name that another run makes between the look and the making of the
// name (by a link, or created where it stands) is looked at again and
// written in place, under the lock: no failure, and its file stays.
TEST_P(ReplacementFileOfKind, NameMadeMeanwhileIsWrittenInPlace) {
  const std::function<void(FakeFileSystem&)> setups[] = {
      [](FakeFileSystem& fs) { fs.appendOnly = true; },
      [](FakeFileSystem& fs) { fs.appendOnly = true, fs.refuse["createUnnamed"] = ENOTSUP; },
      [](FakeFileSystem& fs) { fs.refuse["rename"] = EPERM; },  // a sticky directory, say
  };
  for (const auto& setup : setups) {
    FakeFileSystem fs;
    fs.shape.regular = true;
    fs.shape.links = 1;
    setup(fs);
    // The named file is closed for the rename there, and the refusal is the output's failure.
    if (fs.refuse.count("rename") != 0 && GetParam() == Temporary::named && !platform::renamesOpenFiles()) continue;
    FakeFileSystem::FilePtr theirs;
    const auto makeIt = [&](FakeFileSystem& made) {
      if (theirs == nullptr) theirs = made.put("out.txt", "another run's contents, which are longer\n");
    };
    fs.onCall["linkUnnamed"] = makeIt;
    fs.onCall["rename"] = [](FakeFileSystem&) {};
    FileSystemOfKind seen(GetParam(), fs);
    ReplacementFile file("out.txt", seen);
    ASSERT_EQ(0, file.open());
    // Only once the name is to be made: not the temporary names.
    if (fs.refuse.count("createUnnamed") != 0 || GetParam() == Temporary::named) fs.onCall["createFile"] = makeIt;
    ASSERT_EQ(0, file.write("new\n"));
    EXPECT_EQ(0, file.commit());
    EXPECT_EQ(static_cast<int>(Method::inPlace), static_cast<int>(file.outputPlan().method));
    ASSERT_NE(nullptr, theirs);
    EXPECT_EQ(theirs, fs.names["out.txt"]);
    EXPECT_EQ("new\n", theirs->bytes);
    EXPECT_EQ(1U, fs.names.size());
    EXPECT_EQ(1, std::count(fs.calls.begin(), fs.calls.end(), "lock"));
  }
}

namespace {

// One way an output can go, for the walk below.
struct Plan {
  const char* what;
  Temporary kind;
  bool existing;  // out.txt is there at the look
  std::function<void(FakeFileSystem&)> setup;
};

// The names that a plan may leave besides out.txt: the second name of a
// hard link.
bool otherOwnName(const std::string& name) { return name == "second.txt"; }

struct Walk {
  const Plan& plan;
  FakeFileSystem::File old;  // what out.txt was, where it was there
  std::string contents;
};

// What one run through the fake gave, and the checks of the invariant on
// the names it left (`names`: as the run or its interrupt left them).
struct Outcome {
  int err = 0;
  bool incomplete = false;
  unsigned long lost = 0;
  Method method = Method::fail;
  bool sameFile = false;  // out.txt is the file it was (written in place, or not at all)
};

Outcome runOnce(FakeFileSystem& fs, const Walk& walk) {
  Outcome outcome;
  {
    FileSystemOfKind seen(walk.plan.kind, fs);
    ReplacementFile file("out.txt", seen);
    outcome.err = file.open();
    const std::string& bytes = walk.contents;
    if (outcome.err == 0) outcome.err = file.write(bytes.substr(0, bytes.size() / 2));
    if (outcome.err == 0) outcome.err = file.write(bytes.substr(bytes.size() / 2));
    if (outcome.err == 0) outcome.err = file.commit();
    outcome.incomplete = file.leftIncomplete();
    outcome.lost = file.privilegesLost();
    outcome.method = file.outputPlan().method;
  }
  return outcome;
}

std::map<std::string, FakeFileSystem::File> namesOf(const FakeFileSystem& fs, const FakeFileSystem::FilePtr& old,
                                                    Outcome& outcome) {
  std::map<std::string, FakeFileSystem::File> names;
  for (const auto& [name, file] : fs.names) names[name] = *file;
  const auto found = fs.names.find("out.txt");
  outcome.sameFile = old != nullptr && found != fs.names.end() && found->second == old;
  return names;
}

// The invariant after one run: out.txt holds exactly its old bytes or
// exactly the new ones (a device apart, which is written as it is; and a
// write in place that failed after changing an old byte, which must say
// so), with the old metadata, save what a warning names as lost; no other
// name is left, no file of mode 0 exists, and "incomplete" is said exactly
// when an old byte changed. `interrupted`: the names are those an interrupt
// left, which must be old or new whatever step it came at.
void checkInvariant(const std::map<std::string, FakeFileSystem::File>& names, const Walk& walk, const Outcome& outcome,
                    bool interrupted, const std::string& where) {
  SCOPED_TRACE(where);
  for (const auto& [name, file] : names) {
    EXPECT_TRUE(name == "out.txt" || otherOwnName(name)) << "a name is left: " << name;
    EXPECT_NE(0UL, file.mode & 07777) << name << " has mode 0";
  }
  const auto found = names.find("out.txt");
  const bool asIs = outcome.method == Method::asIs;
  if (found == names.end()) {
    EXPECT_FALSE(walk.plan.existing) << "out.txt is gone";
    EXPECT_TRUE(interrupted || outcome.err != 0) << "written, but not there";
    return;
  }
  const FakeFileSystem::File& now = found->second;
  const bool isOld = walk.plan.existing && now.bytes == walk.old.bytes;
  const bool isNew = now.bytes == walk.contents;
  if (!interrupted && outcome.err == 0) {
    EXPECT_TRUE(isNew || asIs) << "written, but not the new bytes";
  }
  if (!isOld && !isNew && !asIs) {
    // Only a failure after an old byte changed, or a new name made where
    // it stands and never to be removed again (left empty or part-written).
    EXPECT_FALSE(interrupted) << "an interrupt left neither the old nor the new bytes";
    EXPECT_NE(0, outcome.err);
    if (walk.plan.existing) {
      EXPECT_TRUE(outcome.incomplete) << "part-written, and not said";
    }
  }
  if (!interrupted && walk.plan.existing && !asIs) {
    EXPECT_EQ(outcome.err != 0 && outcome.sameFile && !isOld, outcome.incomplete)
        << "\"incomplete\" not exactly when an old byte changed";
  }
  if (walk.plan.existing && !asIs) {
    const unsigned long setIdLost = outcome.lost & FakeFileSystem::kSetId;
    EXPECT_EQ(walk.old.mode & ~setIdLost, now.mode) << "mode " << std::oct << now.mode;
    if ((outcome.lost & platform::kCapabilityBit) == 0) {
      EXPECT_EQ(walk.old.capability, now.capability);
    }
    EXPECT_EQ(walk.old.flags.flags, now.flags.flags);
    EXPECT_EQ(walk.old.flags.project, now.flags.project);
  }
}

// Every plan, with a failure at every step and an interrupt at every step.
TEST(ReplacementFileOrder, EveryPlanEveryFailureEveryInterrupt) {
  const std::string older = "OLD contents, which are longer than the new ones were going to be\n";
  const auto existingFile = [](unsigned long mode, const std::string& capability, unsigned long project) {
    return [=](FakeFileSystem& fs) {
      fs.names["out.txt"]->mode = mode;
      fs.names["out.txt"]->capability = capability;
      fs.names["out.txt"]->flags.project = project;
    };
  };
  const auto both = [](std::function<void(FakeFileSystem&)> a, std::function<void(FakeFileSystem&)> b) {
    return [=](FakeFileSystem& fs) { a(fs), b(fs); };
  };
  const auto hardLink = [](FakeFileSystem& fs) {
    fs.shape.links = 2;
    fs.names["second.txt"] = fs.names["out.txt"];
  };
  const auto none = [](FakeFileSystem&) {};
  std::vector<Plan> plans;
  for (const Temporary kind : {Temporary::unnamedWherePossible, Temporary::named}) {
    plans.push_back({"replace", kind, true, existingFile(0640, "", 0)});
    plans.push_back({"replace set-ID, capability and project as root", kind, true,
                     both(existingFile(06755, "cap", 4242), [](FakeFileSystem& fs) { fs.privileged = true; })});
    plans.push_back({"replace set-ID as its owner", kind, true, existingFile(04755, "", 0)});
    plans.push_back({"a capability without the privilege", kind, true, existingFile(0755, "cap", 0)});
    plans.push_back({"in place", kind, true, both(existingFile(0640, "", 7), hardLink)});
    plans.push_back(
        {"in place without fallocate", kind, true,
         both(both(existingFile(04755, "", 0), hardLink), [](FakeFileSystem& fs) { fs.noFallocate = true; })});
    plans.push_back({"in place through a link", kind, true,
                     both(existingFile(0644, "", 0), [](FakeFileSystem& fs) { fs.shape.nameIsLink = true; })});
    plans.push_back({"as it is", kind, true, [](FakeFileSystem& fs) { fs.shape.regular = false; }});
    plans.push_back({"a new name", kind, false, none});
    plans.push_back(
        {"a new name in an append-only directory", kind, false, [](FakeFileSystem& fs) { fs.appendOnly = true; }});
    plans.push_back({"an existing name in an append-only directory", kind, true,
                     both(existingFile(0600, "", 0), [](FakeFileSystem& fs) { fs.appendOnly = true; })});
  }
  const int failures[] = {EIO, ENOSPC, EPERM, EEXIST, EFBIG};
  const std::string newBytes = "NEW contents\n";  // shorter, and unlike the old from the first byte
  int runs = 0;
  for (const Plan& plan : plans) {
    const auto fresh = [&](FakeFileSystem& fs) {
      fs.shape.regular = true;
      fs.shape.links = 1;
      if (plan.existing) fs.put("out.txt", older);
      plan.setup(fs);
    };
    Walk walk{plan, {}, newBytes};
    std::size_t steps = 0;
    {
      FakeFileSystem fs;
      fresh(fs);
      if (plan.existing) walk.old = *fs.names["out.txt"];
      Outcome clean = runOnce(fs, walk);
      ASSERT_EQ(0, clean.err) << plan.what;
      const auto names = namesOf(fs, nullptr, clean);
      checkInvariant(names, walk, clean, false, std::string(plan.what) + ", no fault");
      EXPECT_TRUE(fs.unflushedNamed.empty()) << plan.what << ": named before it was flushed";
      EXPECT_FALSE(fs.directoryUnflushed) << plan.what << ": named, and the directory not flushed after";
      steps = fs.calls.size();
    }
    // The walk goes a few steps past the clean run's end: a fallback makes
    // a run longer than the clean one.
    for (std::size_t step = 0; step < steps + 8; ++step) {
      for (const int failure : failures) {
        FakeFileSystem fs;
        fresh(fs);
        fs.failAt = step;
        fs.failWith = failure;
        const FakeFileSystem::FilePtr old = plan.existing ? fs.names["out.txt"] : nullptr;
        Outcome outcome = runOnce(fs, walk);
        ++runs;
        const std::string where = std::string(plan.what) + ", " + std::strerror(failure) + " at step " +
                                  std::to_string(step) + (step < fs.calls.size() ? " (" + fs.calls[step] + ")" : "");
        const auto names = namesOf(fs, old, outcome);
        checkInvariant(names, walk, outcome, false, where);
        EXPECT_LT(fs.calls.size(), FakeFileSystem::kCallLimit) << where << ": a loop that does not end";
        EXPECT_EQ(0U, fs.openFiles()) << where;
        EXPECT_FALSE(fs.holding()) << where;
      }
      FakeFileSystem fs;
      fresh(fs);
      fs.interruptAt = step;
      const Outcome outcome = runOnce(fs, walk);
      ++runs;
      if (!fs.interrupted) continue;  // the run ended before that step
      const std::string where = std::string(plan.what) + ", interrupt at step " + std::to_string(step) + " (" +
                                fs.calls[std::min(step, fs.calls.size() - 1)] + ")";
      checkInvariant(fs.afterInterrupt, walk, outcome, true, where);
    }
  }
  EXPECT_GT(runs, 1000);
}

}  // namespace
