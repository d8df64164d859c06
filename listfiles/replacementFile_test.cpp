#include "listfiles/replacementFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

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
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0755), fs::perms(0444), fs::perms(0600)}) {
    writeFile("list.txt", oldBytes);
    fs::permissions("list.txt", mode);
    EXPECT_EQ(0, replaceWith("list.txt", "new\n"));
    EXPECT_EQ("new\n", readFile("list.txt"));
    EXPECT_EQ(mode, fs::status("list.txt").permissions() & fs::perms::all);
    fs::permissions("list.txt", fs::perms::owner_write, fs::perm_options::add);
  }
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
