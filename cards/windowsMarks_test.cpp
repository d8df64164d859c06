#include "cards/windowsMarks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FindWindowsMarks, ByteOrderMarkAtTheStartAndCrLfWhereLfAloneEndsLines) {
  struct Case {
    const char* what;
    std::string bytes;
    bool byteOrderMark;
    bool crLfLineEnds;
  };
  const Case cases[] = {
      {"empty file", "", false, false},
      {"LF line ends", "Imp\nLantern\n", false, false},
      {"byte-order mark", "\xEF\xBB\xBFImp\n", true, false},
      {"only the mark", "\xEF\xBB\xBF", true, false},
      {"two bytes of the mark", "\xEF\xBBImp\n", false, false},
      {"the mark further on", "Imp\n\xEF\xBB\xBFLantern\n", false, false},
      {"CR LF on every line", "Imp\r\nLantern\r\n", false, true},
      {"CR LF on one line only", "Imp\nLantern\r\nOoze", false, true},
      {"CR LF after a CR", "Imp\r\r\n", false, true},
      {"lone CRs", "Lan\rtern\n\r|a\nImp\r", false, false},
      {"both", "\xEF\xBB\xBFImp\r\n", true, true},
  };
  for (const Case& c : cases) {
    const WindowsMarks marks = findWindowsMarks(c.bytes, false);
    EXPECT_EQ(marks.byteOrderMark, c.byteOrderMark) << c.what;
    EXPECT_EQ(marks.crLfLineEnds, c.crLfLineEnds) << c.what;
    // Where CR LF is a line end (Windows) it is no mark; the byte-order
    // mark is one everywhere.
    const WindowsMarks onWindows = findWindowsMarks(c.bytes, true);
    EXPECT_EQ(onWindows.byteOrderMark, c.byteOrderMark) << c.what;
    EXPECT_FALSE(onWindows.crLfLineEnds) << c.what;
  }
}

}  // namespace
