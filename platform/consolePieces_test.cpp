#include "platform/consolePieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fake console: takes at most `takes[i]` units of the i-th write (all of
// the rest once the list ends; 0 fails), and keeps every piece it was given.
struct FakeConsole {
  std::vector<std::size_t> takes;
  std::vector<std::u16string> pieces;
  std::u16string shown;

  std::size_t operator()(std::u16string_view piece) {
    pieces.emplace_back(piece);
    std::size_t take = piece.size();
    if (pieces.size() <= takes.size()) take = std::min(take, takes[pieces.size() - 1]);
    shown.append(piece.substr(0, take));
    return take;
  }
};

const char16_t high = 0xD83D;  // U+1F600 as a surrogate pair
const char16_t low = 0xDE00;

}  // namespace

// Every piece is at most the piece size and ends on a whole character, and
// what the console shows is the text, whatever the console takes per write.
TEST(WriteInPieces, PiecesEndOnWholeCharactersAndShortWritesGoOn) {
  const std::u16string pair{high, low};
  struct Case {
    const char* what;
    std::u16string text;
    std::size_t pieceSize;
    std::vector<std::size_t> takes;
    std::vector<std::size_t> pieceSizes;
  };
  const Case cases[] = {
      {"nothing", u"", 4, {}, {}},
      {"one piece", u"abc", 4, {}, {3}},
      {"exact pieces", u"abcdefgh", 4, {}, {4, 4}},
      {"a pair across the boundary goes whole into the next piece", u"abc" + pair + u"d", 4, {}, {3, 3}},
      {"a pair that fits", u"ab" + pair + u"cd", 4, {}, {4, 2}},
      {"pairs only", pair + pair + pair, 3, {}, {2, 2, 2}},
      {"a lone high surrogate at the very end", u"abc" + std::u16string(1, high), 4, {}, {4}},
      {"short writes go on from where they stopped", u"abcdefgh", 4, {1, 2}, {4, 4, 4, 1}},
      {"a write that stops inside a pair", u"a" + pair + u"b", 8, {2}, {4, 2}},
  };
  for (const Case& c : cases) {
    FakeConsole console{c.takes, {}, {}};
    EXPECT_TRUE(platform::writeInPieces(c.text, c.pieceSize, console)) << c.what;
    EXPECT_EQ(c.text, console.shown) << c.what;
    std::vector<std::size_t> sizes;
    for (const std::u16string& piece : console.pieces) sizes.push_back(piece.size());
    EXPECT_EQ(c.pieceSizes, sizes) << c.what;
  }
}

TEST(WriteInPieces, AFailedWriteEndsTheLine) {
  FakeConsole console{{4, 0}, {}, {}};
  EXPECT_FALSE(platform::writeInPieces(u"abcdefghijkl", 4, console));
  EXPECT_EQ(u"abcd", console.shown);
  EXPECT_EQ(2U, console.pieces.size());
}

TEST(WriteInPieces, ThePieceSizeOfTheConsole) {
  const std::u16string text(3 * platform::kConsolePiece + 5, u'x');
  FakeConsole console;
  EXPECT_TRUE(platform::writeInPieces(text, platform::kConsolePiece, console));
  EXPECT_EQ(4U, console.pieces.size());
  EXPECT_EQ(platform::kConsolePiece, console.pieces[0].size());
  EXPECT_EQ(text, console.shown);
}
