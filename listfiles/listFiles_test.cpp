#include "listfiles/listFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cards/cardLine.h"
#include "platform/platform.h"
#include "tests/support/lists.h"
#include "tests/support/scratchDir.h"

namespace {

// What the system gives when a directory stands where a file is read or
// replaced: Windows refuses to open it, POSIX opens it and refuses to read.
#ifdef _WIN32
constexpr int directoryErrno = EACCES;
constexpr ReadOutcome::Failure directoryFailure = ReadOutcome::Failure::open;
#else
constexpr int directoryErrno = EISDIR;
constexpr ReadOutcome::Failure directoryFailure = ReadOutcome::Failure::read;
#endif

}  // namespace

class ListFiles : public testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(ListFiles, ReadCardListAppendsOneCardPerLine) {
  writeFile("cards.txt", "Emberclaw Drake|{3}{R}{R}|5|Creature|2\n\n|||\nIron Gate|{2}\r\n");
  CardList cards;
  appendCard(cards, Cards());  // the reader appends to what is there
  const ReadOutcome read = readCardList("cards.txt", cards);
  EXPECT_EQ(ReadOutcome::Failure::none, read.failure);
  EXPECT_EQ(0, read.err);
  ASSERT_EQ(5U, cards.size());
  EXPECT_EQ("Emberclaw Drake", recordOf(cards[1]).getName());
  EXPECT_EQ("2", recordOf(cards[1]).getCount());
  EXPECT_EQ("", recordOf(cards[2]).getName());
  EXPECT_EQ("", recordOf(cards[3]).getName());
  EXPECT_EQ("Iron Gate", recordOf(cards[4]).getName());
  EXPECT_EQ(platform::readsCrLfAsLineEnd() ? "{2}" : "{2}\r", recordOf(cards[4]).getMana());
}

TEST_F(ListFiles, ReadReferenceListKeepsEveryLineAsItIs) {
  writeFile("reference.txt", "Stone Bridge\n\nStone Bridge\na|b|c\r\n  spaced \n");
  ReferenceList names;
  EXPECT_EQ(ReadOutcome::Failure::none, readReferenceList("reference.txt", names).failure);
  const std::string cr = platform::readsCrLfAsLineEnd() ? "" : "\r";
  EXPECT_EQ((std::vector<std::string>{"Stone Bridge", "", "Stone Bridge", "a|b|c" + cr, "  spaced "}), namesOf(names));
}

TEST_F(ListFiles, FileLargerThanOneReadChunkIsReadWhole) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Card " + std::to_string(i) + "|{1}|1|Token|1\n";
  ASSERT_GT(text.size(), 200000U);
  writeFile("big.txt", text);
  CardList cards;
  EXPECT_EQ(ReadOutcome::Failure::none, readCardList("big.txt", cards).failure);
  ASSERT_EQ(20000U, cards.size());
  EXPECT_EQ("Card 19999", cards[cards.size() - 1].name);
  std::string bytes;
  EXPECT_EQ(ReadOutcome::Failure::none, readFileBytes("big.txt", bytes).failure);
  EXPECT_EQ(text, bytes);
}

// Sizes on both sides of the read chunk (64 KiB) and of the size the
// reader takes from the file after its first chunk: each read whole, and
// into a string that held other bytes.
TEST_F(ListFiles, FilesAroundTheReadChunkAreReadWhole) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{131072}, std::size_t{131073}, std::size_t{300001}}) {
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; i += 7) text[i] = static_cast<char>('a' + i % 23);
    writeFile("sized.txt", text);
    std::string bytes = "older bytes";
    EXPECT_EQ(ReadOutcome::Failure::none, readFileBytes("sized.txt", bytes).failure) << size;
    EXPECT_EQ(text, bytes) << size;
  }
}

#ifndef _WIN32
// A FIFO gives no size: a text of several chunks through one is read whole
// all the same.
TEST_F(ListFiles, FifoOfSeveralChunksIsReadWhole) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "Name " + std::to_string(i) + "\n";
  ASSERT_GT(text.size(), 3U << 16);
  ASSERT_EQ(0, mkfifo("names.fifo", 0600));
  const pid_t writer = fork();
  ASSERT_NE(-1, writer);
  if (writer == 0) {
    std::FILE* out = std::fopen("names.fifo", "wb");
    const bool wrote = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr) std::fclose(out);
    _exit(wrote ? 0 : 1);
  }
  std::string bytes;
  EXPECT_EQ(ReadOutcome::Failure::none, readFileBytes("names.fifo", bytes).failure);
  int status = 0;
  ASSERT_EQ(writer, waitpid(writer, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(text, bytes);
}
#endif

TEST_F(ListFiles, UnreadableInputReadsAsEmptyWithItsFailure) {
  std::filesystem::create_directory("folder.txt");
  struct Case {
    const char* path;
    ReadOutcome::Failure failure;
    int err;
  };
  const Case cases[] = {
      {"missing.txt", ReadOutcome::Failure::open, ENOENT},
      {"folder.txt", directoryFailure, directoryErrno},
  };
  for (const Case& c : cases) {
    CardList cards;
    ReferenceList names;
    std::string bytes = "older bytes";
    for (const ReadOutcome& read :
         {readCardList(c.path, cards), readReferenceList(c.path, names), readFileBytes(c.path, bytes)}) {
      EXPECT_NE(ReadOutcome::Failure::none, read.failure) << c.path;
      EXPECT_EQ(c.failure, read.failure) << c.path;
      EXPECT_EQ(c.err, read.err) << c.path;
    }
    EXPECT_EQ(0U, cards.size());
    EXPECT_TRUE(names.empty());
    EXPECT_EQ("", bytes);
  }
}

TEST_F(ListFiles, WriteCardListReplacesTheFileWithTheWrittenForm) {
  writeFile("out.txt", "an older and much longer content that must go\n");
  Cards witch;
  witch.setName("Gloomfen Witch");
  witch.setCount("e||f");
  CardList cards;
  appendCard(cards, witch);
  appendCard(cards, Cards());
  const std::string end = platform::lineEnd();
  EXPECT_TRUE(writeCardList("out.txt", cards).written());
  EXPECT_EQ("Gloomfen Witch||||e||f" + end + "||||" + end, readFile("out.txt"));

  EXPECT_TRUE(writeCardList("out.txt", CardList()).written());
  EXPECT_EQ("", readFile("out.txt"));
  EXPECT_EQ(1U, filesIn(".").size());
}

TEST_F(ListFiles, WriteFailureIsReturnedAndLeavesNoTemporaryFile) {
  std::filesystem::create_directory("out.txt");
  CardList cards;
  appendCard(cards, Cards());
  const WriteOutcome written = writeCardList("out.txt", cards);
  EXPECT_FALSE(written.written());
  EXPECT_EQ(directoryErrno, written.err);
  EXPECT_FALSE(written.replacedButDirectoryNotFlushed);
  EXPECT_FALSE(written.outOfRoomToReplace);
  EXPECT_TRUE(std::filesystem::is_directory("out.txt"));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()));
}
