#include "listfiles/replacementFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/scratchDir.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

namespace fs = std::filesystem;

namespace {

const std::string oldBytes = "old line one\nold line two, which is longer than the new contents\n";

using Temporary = ReplacementFile::Temporary;

// Every behaviour holds for either kind of temporary file: the unnamed one
// where the file system allows it, and the named one that is used elsewhere.
class ReplacementFileOfKind : public testing::TestWithParam<Temporary> {
 protected:
  int replaceWith(const std::string& path, const std::string& bytes) const {
    ReplacementFile file(path, GetParam());
    int err = file.open();
    if (err == 0) err = file.write(bytes);
    if (err == 0) err = file.commit();
    return err;
  }
};

std::string kindName(const testing::TestParamInfo<Temporary>& kind) {
  return kind.param == Temporary::named ? "named" : "unnamedWherePossible";
}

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
// gets the new contents, as a plain write through the name would give: an
// existing file, a file not there yet, a file in another directory, and a
// link to a link.
TEST_P(ReplacementFileOfKind, ReplacesTheFileBehindASymbolicLink) {
  ScratchDir dir;
  fs::create_directory("elsewhere");
  writeFile("target.txt", oldBytes);
  fs::permissions("target.txt", fs::perms(0640));
  fs::create_symlink("target.txt", "link.txt");
  fs::create_symlink("absent.txt", "dangling.txt");
  fs::create_symlink("elsewhere/inner.txt", "deep.txt");
  fs::create_symlink("link.txt", "second.txt");

  EXPECT_EQ(0, replaceWith("link.txt", "new\n"));
  EXPECT_EQ(0, replaceWith("dangling.txt", "made\n"));
  EXPECT_EQ(0, replaceWith("deep.txt", "deep\n"));
  EXPECT_EQ(0, replaceWith("second.txt", "again\n"));

  for (const char* link : {"link.txt", "dangling.txt", "deep.txt", "second.txt"})
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link << " is no longer a link";
  // (filesIn reads through the links.)
  EXPECT_EQ((std::map<std::string, std::string>{{"target.txt", "again\n"},
                                                {"link.txt", "again\n"},
                                                {"second.txt", "again\n"},
                                                {"absent.txt", "made\n"},
                                                {"dangling.txt", "made\n"},
                                                {"deep.txt", "deep\n"}}),
            filesIn("."));
  EXPECT_EQ((std::map<std::string, std::string>{{"inner.txt", "deep\n"}}), filesIn("elsewhere"));
  EXPECT_EQ(fs::perms(0640), fs::status("target.txt").permissions() & fs::perms::all);
}
#endif

TEST_P(ReplacementFileOfKind, FailureLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  fs::create_directory("taken.txt");
  writeFile("taken.txt/inside", "x");

  {  // Abandoned before commit.
    ReplacementFile file("list.txt", GetParam());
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
    ReplacementFile file("list.txt", GetParam());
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
  ReplacementFile file("list.txt", GetParam());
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
    EXPECT_EQ(0U, std::next(files.begin())->first.rfind("list.txt.tmp", 0));
  }
  EXPECT_EQ(0, file.commit());
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", "new\n"}}), filesIn("."));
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
      ReplacementFile file("list.txt", kind);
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
    ReplacementFile file("list.txt", Temporary::named);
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
