#include "listfiles/listFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/cardLine.h"
#include "platform/platform.h"
#include "tests/support/scratchDir.h"

namespace {

// What the system gives as the reason when a directory stands where a file
// is read or replaced.
#ifdef _WIN32
const std::string directoryReason = std::strerror(EACCES);
const char* const directoryRead = "cannot open";
#else
const std::string directoryReason = std::strerror(EISDIR);
const char* const directoryRead = "cannot read";
#endif

}  // namespace

class ListFiles : public testing::Test {
 protected:
  ScratchDir dir;
  RunStatus status{"prog"};
};

TEST_F(ListFiles, ReadCardListAppendsOneCardPerLineAndCountsLines) {
  writeFile("cards.txt", "Emberclaw Drake|{3}{R}{R}|5|Creature|2\n\n|||\nIron Gate|{2}\r\n");
  CardList cards(1);  // the reader appends to what is there
  EXPECT_EQ(4U, readCardList("cards.txt", cards, status));
  ASSERT_EQ(5U, cards.size());
  EXPECT_EQ("Emberclaw Drake", cards.record(1).getName());
  EXPECT_EQ("2", cards.record(1).getCount());
  EXPECT_EQ("", cards.record(2).getName());
  EXPECT_EQ("", cards.record(3).getName());
  EXPECT_EQ("Iron Gate", cards.record(4).getName());
  EXPECT_EQ(platform::readsCrLfAsLineEnd() ? "{2}" : "{2}\r", cards.record(4).getMana());
  EXPECT_TRUE(status.ok());
}

TEST_F(ListFiles, ReadReferenceListKeepsEveryLineAsItIs) {
  writeFile("reference.txt", "Stone Bridge\n\nStone Bridge\na|b|c\r\n  spaced \n");
  ReferenceList names;
  readReferenceList("reference.txt", names, status);
  const std::string cr = platform::readsCrLfAsLineEnd() ? "" : "\r";
  EXPECT_EQ((ReferenceList{"Stone Bridge", "", "Stone Bridge", "a|b|c" + cr, "  spaced "}), names);
  EXPECT_TRUE(status.ok());
}

TEST_F(ListFiles, FileLargerThanOneReadChunkIsReadWhole) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Card " + std::to_string(i) + "|{1}|1|Token|1\n";
  ASSERT_GT(text.size(), 200000U);
  writeFile("big.txt", text);
  CardList cards;
  EXPECT_EQ(20000U, readCardList("big.txt", cards, status));
  ASSERT_EQ(20000U, cards.size());
  EXPECT_EQ("Card 19999", cards.back().name);
  std::string bytes;
  EXPECT_TRUE(readFileBytes("big.txt", bytes, status));
  EXPECT_EQ(text, bytes);
}

TEST_F(ListFiles, UnreadableInputReadsAsEmptyAndIsReported) {
  std::filesystem::create_directory("folder.txt");
  struct Case {
    const char* path;
    std::string message;
  };
  const Case cases[] = {
      {"missing.txt", "prog: cannot open missing.txt: " + std::string(std::strerror(ENOENT)) + "\n"},
      {"folder.txt", "prog: " + std::string(directoryRead) + " folder.txt: " + directoryReason + "\n"},
  };
  for (const Case& c : cases) {
    RunStatus run("prog");
    CardList cards;
    ReferenceList names;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0U, readCardList(c.path, cards, run));
    readReferenceList(c.path, names, run);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.message + c.message, err);
    EXPECT_TRUE(cards.empty());
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(run.ok());
    EXPECT_EQ(1, run.exitStatus());
    EXPECT_FALSE(run.inputComplete(c.path));
    EXPECT_TRUE(run.inputComplete("another.txt"));
  }
  // The latest reading counts.
  RunStatus run("prog");
  testing::internal::CaptureStderr();
  ReferenceList names;
  readReferenceList("later.txt", names, run);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(run.inputComplete("later.txt"));
  writeFile("later.txt", "Lantern\n");
  readReferenceList("later.txt", names, run);
  EXPECT_TRUE(run.inputComplete("later.txt"));
  EXPECT_EQ(ReferenceList{"Lantern"}, names);
}

TEST_F(ListFiles, WriteCardListReplacesTheFileWithTheWrittenForm) {
  writeFile("out.txt", "an older and much longer content that must go\n");
  Cards witch;
  witch.setName("Gloomfen Witch");
  witch.setCount("e||f");
  CardList cards;
  cards.push_back(witch);
  cards.push_back(Cards());
  const std::string end = platform::lineEnd();
  EXPECT_TRUE(writeCardList("out.txt", cards, status));
  EXPECT_EQ("Gloomfen Witch||||e||f" + end + "||||" + end, readFile("out.txt"));

  EXPECT_TRUE(writeCardList("out.txt", CardList(), status));
  EXPECT_EQ("", readFile("out.txt"));
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(1U, filesIn(".").size());
}

TEST_F(ListFiles, WriteFailureIsReportedAndLeavesNoTemporaryFile) {
  std::filesystem::create_directory("out.txt");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeCardList("out.txt", CardList(3), status));
  EXPECT_EQ("prog: cannot write out.txt: " + directoryReason + "\n", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(std::filesystem::is_directory("out.txt"));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()));
}
