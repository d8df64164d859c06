#include "listfiles/replacementFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratchDir.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

namespace {

const std::string oldBytes = "old line one\nold line two, which is longer than the new contents\n";

int replaceWith(const std::string& path, const std::string& bytes) {
  ReplacementFile file(path);
  int err = file.open();
  if (err == 0) err = file.write(bytes);
  if (err == 0) err = file.commit();
  return err;
}

}  // namespace

TEST(ReplacementFile, ReplacesTheWholeFileAndLeavesNothingElse) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  EXPECT_EQ(0, replaceWith("list.txt", "new\n"));
  EXPECT_EQ((std::map<std::string, std::string>{{"list.txt", "new\n"}}), filesIn("."));

  EXPECT_EQ(0, replaceWith("fresh.txt", ""));
  EXPECT_EQ("", readFile("fresh.txt"));
  EXPECT_EQ(2U, filesIn(".").size());
}

#ifndef _WIN32
TEST(ReplacementFile, KeepsThePermissionBitsOfTheOldFile) {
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
TEST(ReplacementFile, ReadOnlyFileIsNotReplaced) {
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
TEST(ReplacementFile, ReplacesTheFileBehindASymbolicLink) {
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

TEST(ReplacementFile, FailureLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  fs::create_directory("taken.txt");
  writeFile("taken.txt/inside", "x");

  {  // Abandoned before commit.
    ReplacementFile file("list.txt");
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
TEST(ReplacementFile, WriteCutShortLeavesTheOldFileAsItWas) {
  ScratchDir dir;
  writeFile("list.txt", oldBytes);
  // In a child, so that the file-size limit binds only there.
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    ReplacementFile file("list.txt");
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
